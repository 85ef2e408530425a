import type { PdfFieldSpec } from './PdfFormFill';

export type FieldType = PdfFieldSpec['type'];

/** Default size of a new field, as fractions of the page's width and height. */
export const DEFAULT_SIZE: Record<FieldType, [number, number]> = {
  text: [0.3, 0.03],
  date: [0.18, 0.03],
  signature: [0.32, 0.04],
  checkbox: [0.03, 0.025],
};

const clamp = (v: number, low: number, high: number) => Math.min(Math.max(v, low), high);

/** A new field at a click (fractions of the page), pulled in so the whole field stays on the page. */
export function placeField(type: FieldType, page: number, x: number, y: number, now = Date.now()): PdfFieldSpec {
  const [w, h] = DEFAULT_SIZE[type];
  return {
    id: `f${now.toString(36)}`,
    page,
    x: clamp(x, 0, 1 - w),
    y: clamp(y, 0, 1 - h),
    w,
    h,
    type,
    label: '',
    value: type === 'checkbox' ? false : '',
  };
}
