import { describe, expect, it } from 'vitest';
import { clampInto, isDrag, panelSize, readPoint } from './position.logic';

describe('panel placement', () => {
  const view = { width: 1000, height: 700 };
  it.each([
    [
      { x: -50, y: -50 },
      { x: 12, y: 12 },
    ],
    [
      { x: 990, y: 690 },
      { x: 568, y: 88 },
    ],
    [
      { x: 300, y: 50 },
      { x: 300, y: 50 },
    ],
  ])('keeps %j inside the window as %j', (point, expected) => {
    expect(clampInto(point, panelSize(view), view)).toEqual(expected);
  });

  it('is at most 420 × 600 and shrinks with a small window', () => {
    expect(panelSize(view)).toEqual({ width: 420, height: 600 });
    expect(panelSize({ width: 360, height: 500 })).toEqual({ width: 336, height: 476 });
  });

  it('counts a move of more than 4 pixels as a drag', () => {
    expect(isDrag({ x: 0, y: 0 }, { x: 3, y: 2 })).toBe(false);
    expect(isDrag({ x: 0, y: 0 }, { x: 4, y: 3 })).toBe(true);
  });

  it.each([
    [
      { x: 1, y: 2 },
      { x: 1, y: 2 },
    ],
    [{ x: 'a', y: 2 }, null],
    [null, null],
    ['x', null],
  ])('reads %j as %j', (raw, expected) => {
    expect(readPoint(raw)).toEqual(expected);
  });
});
