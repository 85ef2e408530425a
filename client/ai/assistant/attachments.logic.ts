import { phrase } from '../../core/i18n';

export const MAX_IMAGES = 3;
export const MAX_IMAGE_BYTES = 8 * 1024 * 1024;
/** Photos the assistant looks at keep more detail than scanned documents do. */
export const PHOTO_JPEG_QUALITY = 0.92;

export const IMAGE_TEXTS = {
  tooLarge: phrase('Image is too large. Please use an image under 8 MB.'),
  unreadable: phrase('Could not read that image.'),
  notImage: phrase('Only images can be attached.'),
  tooMany: phrase('You can attach up to 3 images to one message.'),
  converting: phrase('Converting iPhone photo…'),
};

/** An image in the composer, ready to send. */
export interface ComposerImage {
  id: string;
  name: string;
  mimeType: string;
  dataUrl: string;
}

export interface Candidate {
  name: string;
  type: string;
  size: number;
}

export const isHeicName = (file: Candidate) => /\.(heic|heif)$/i.test(file.name) || /^image\/hei[cf]$/i.test(file.type);
export const isImageFile = (file: Candidate) => /^image\//i.test(file.type) || isHeicName(file);

/**
 * Which of the picked, pasted or dropped files join the composer, and the sentence for those
 * that do not. Files are taken in order while there is room; the first problem is the one told.
 */
export function admitImages<T extends Candidate>(files: readonly T[], alreadyAttached: number): { take: T[]; refusal: string | null } {
  const take: T[] = [];
  let refusal: string | null = null;
  const refuse = (sentence: string) => {
    refusal ??= sentence;
  };
  for (const file of files) {
    if (!isImageFile(file)) refuse(IMAGE_TEXTS.notImage);
    else if (file.size > MAX_IMAGE_BYTES) refuse(IMAGE_TEXTS.tooLarge);
    else if (alreadyAttached + take.length >= MAX_IMAGES) refuse(IMAGE_TEXTS.tooMany);
    else take.push(file);
  }
  return { take, refusal };
}

/** The text the agent is sent: the clinician's words, or the standing request when only images go. */
export function messageText(draft: string, images: number, imageOnlyPrompt: string): string {
  const text = draft.trim();
  return text === '' && images > 0 ? imageOnlyPrompt : text;
}

export const attachmentsOf = (images: readonly ComposerImage[]) => images.map(({ mimeType, dataUrl }) => ({ mimeType, dataUrl }));
