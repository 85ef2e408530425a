// Page-side helpers the browser benchmarks share.

export const afterNextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

/** Frame gaps (and long tasks, where the engine reports them) until `window.__stopFrames()`. */
export function recordFrames() {
  const gaps: number[] = [];
  let last = performance.now();
  let running = true;
  const tick = (now: number) => {
    gaps.push(now - last);
    last = now;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const longTasks: number[] = [];
  const observer = new PerformanceObserver((list) => list.getEntries().forEach((e) => longTasks.push(e.duration)));
  try {
    observer.observe({ type: 'longtask', buffered: false });
  } catch {
    // Not every engine reports long tasks; the frame gaps still tell.
  }
  (window as unknown as { __stopFrames: () => { gaps: number[]; longTasks: number[] } }).__stopFrames = () => {
    running = false;
    observer.disconnect();
    return { gaps: gaps.slice(1), longTasks };
  };
}
