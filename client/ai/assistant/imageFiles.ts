import { translate } from '../../core/i18n';
import { asJpegIfHeic } from '../../core/lib/heic';
import { IMAGE_TEXTS, isHeicName, MAX_IMAGE_BYTES, PHOTO_JPEG_QUALITY, type ComposerImage } from './attachments.logic';

function dataUrlOf(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('unread')));
    reader.onerror = () => reject(new Error('unread'));
    reader.readAsDataURL(file);
  });
}

/**
 * One admitted file as a composer image. An iPhone photo becomes a JPEG first; if that fails the
 * original is kept. Failures are thrown as the sentence to show.
 */
export async function readImage(file: File, onConverting?: (converting: boolean) => void): Promise<ComposerImage> {
  let chosen: File = file;
  if (isHeicName(file)) {
    onConverting?.(true);
    try {
      chosen = await asJpegIfHeic(file, { quality: PHOTO_JPEG_QUALITY });
    } catch {
      // The service takes HEIC too; only this device could not convert it.
    } finally {
      onConverting?.(false);
    }
  }
  if (chosen.size > MAX_IMAGE_BYTES) throw new Error(translate(IMAGE_TEXTS.tooLarge));
  let dataUrl: string;
  try {
    dataUrl = await dataUrlOf(chosen);
  } catch {
    throw new Error(translate(IMAGE_TEXTS.unreadable));
  }
  const mimeType = chosen.type || (isHeicName(chosen) ? 'image/heic' : 'image/jpeg');
  // A data URL labelled differently from the type sent is refused by the service; keep them one.
  const body = dataUrl.slice(dataUrl.indexOf(','));
  return {
    id: `${Date.now()}-${Math.random().toString(36).slice(2, 8)}`,
    name: chosen.name,
    mimeType,
    dataUrl: `data:${mimeType};base64${body}`,
  };
}
