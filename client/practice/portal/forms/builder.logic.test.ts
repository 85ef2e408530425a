import { describe, expect, it } from 'vitest';
import { placeField } from './builder.logic';

describe('placing a field', () => {
  it.each([
    ['text', 0.1, 0.1, { x: 0.1, y: 0.1, w: 0.3, h: 0.03 }],
    ['signature', 0.95, 0.99, { x: 0.68, y: 0.96, w: 0.32, h: 0.04 }],
    ['checkbox', -0.2, 0.5, { x: 0, y: 0.5, w: 0.03, h: 0.025 }],
  ] as const)('%s at (%s, %s) stays on the page', (type, x, y, box) => {
    const field = placeField(type, 0, x, y, 36 ** 3);
    expect(field).toMatchObject({ id: 'f1000', type, page: 0, label: '' });
    expect(field.x).toBeCloseTo(box.x);
    expect(field.y).toBeCloseTo(box.y);
    expect([field.w, field.h]).toEqual([box.w, box.h]);
    expect(field.value).toBe(type === 'checkbox' ? false : '');
  });
});
