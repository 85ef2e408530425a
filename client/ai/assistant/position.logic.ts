export interface Point {
  x: number;
  y: number;
}

export const FAB_SIZE = 56;
export const PANEL_MAX = { width: 420, height: 600 };
export const EDGE = 12;
/** A press that moves less than this is a click, not a drag. */
export const DRAG_THRESHOLD = 4;

export const isDrag = (from: Point, to: Point) => Math.hypot(to.x - from.x, to.y - from.y) > DRAG_THRESHOLD;

/** Keeps a box of this size wholly inside the window, 12 pixels from every edge. */
export function clampInto(point: Point, size: { width: number; height: number }, view: { width: number; height: number }): Point {
  const maxX = Math.max(EDGE, view.width - size.width - EDGE);
  const maxY = Math.max(EDGE, view.height - size.height - EDGE);
  return { x: Math.min(Math.max(point.x, EDGE), maxX), y: Math.min(Math.max(point.y, EDGE), maxY) };
}

export function panelSize(view: { width: number; height: number }) {
  return { width: Math.min(PANEL_MAX.width, view.width - 2 * EDGE), height: Math.min(PANEL_MAX.height, view.height - 2 * EDGE) };
}

/** A stored position, if it is one; anything else in storage counts as none. */
export function readPoint(raw: unknown): Point | null {
  if (!raw || typeof raw !== 'object') return null;
  const { x, y } = raw as Record<string, unknown>;
  return typeof x === 'number' && typeof y === 'number' && Number.isFinite(x) && Number.isFinite(y) ? { x, y } : null;
}
