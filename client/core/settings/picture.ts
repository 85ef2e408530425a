/** Profile pictures are scaled on this device, so the service only ever stores a small JPEG. */

export const PICTURE_MAX_SIDE = 320;
export const PICTURE_QUALITY = 0.82;

/** The drawn size: the longer side at most `max`, never enlarged, whole pixels. */
export function scaledSize(width: number, height: number, max = PICTURE_MAX_SIDE): { width: number; height: number } {
  const scale = Math.min(1, max / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Phone photos often arrive as HEIC, which this web view cannot draw. */
export function isHeic(file: { type: string; name: string }): boolean {
  return /^image\/hei[cf](-sequence)?$/i.test(file.type) || /\.hei[cf]$/i.test(file.name);
}

/** A failure the picture card shows as it stands (already in the user's words, before translation). */
export class PictureError extends Error {}

/** The chosen file as a JPEG data URL of at most 320 pixels on its longer side. */
export async function pictureDataUrl(file: File): Promise<string> {
  if (isHeic(file)) throw new PictureError('HEIC photos cannot be used here yet. Save the photo as JPEG or PNG and choose it again.');
  let bytes: ArrayBuffer;
  try {
    bytes = await file.arrayBuffer();
  } catch {
    throw new PictureError('Could not read image file.');
  }
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes], { type: file.type }));
  } catch {
    throw new PictureError('Could not process that image.');
  }
  try {
    const { width, height } = scaledSize(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) throw new PictureError('Could not process that image.');
    context.drawImage(bitmap, 0, 0, width, height);
    const url = canvas.toDataURL('image/jpeg', PICTURE_QUALITY);
    if (!url.startsWith('data:image/jpeg')) throw new PictureError('Could not process that image.');
    return url;
  } finally {
    bitmap.close();
  }
}

/** Only a picture stored as image data is shown, so a record can never make the page fetch an address. */
export function pictureSource(value: unknown): string | undefined {
  return typeof value === 'string' && /^data:image\/(jpeg|png|webp);base64,/.test(value) ? value : undefined;
}
