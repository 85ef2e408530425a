import type { SaveState } from './envelope.logic';

/**
 * The canvas's save loop. Each change marks the drawing dirty and restarts a 1.5 s timer; the
 * timer, the Save button and leaving the page all save through one queue, so two saves never race
 * and the newest drawing is the one that lands. A save whose drawing equals the last one saved is
 * skipped (the autosave right after a manual save makes no second version). Leaving does not
 * cancel a pending save: it keeps a local copy first and then saves at once, and the copy is
 * dropped only when the service has the drawing. A failed save keeps the copy too.
 */

export const AUTOSAVE_DELAY_MS = 1500;
export const SAVED_SETTLE_MS = 2500;
export const AUTOSAVED = 'Autosaved';

export interface AutosaveOptions<S> {
  save(scene: S, changeNote: string): Promise<void>;
  fingerprint(scene: S): string;
  keepLocal(scene: S): Promise<void>;
  dropLocal(): Promise<void>;
  onState(state: SaveState, error: string | null): void;
  delayMs?: number;
  settleMs?: number;
}

export class Autosaver<S> {
  private state: SaveState = 'idle';
  private timer: ReturnType<typeof setTimeout> | null = null;
  private settle: ReturnType<typeof setTimeout> | null = null;
  private latest: S | null = null;
  private savedPrint: string | null = null;
  private queue: Promise<void> = Promise.resolve();
  private readonly options: AutosaveOptions<S>;

  constructor(options: AutosaveOptions<S>) {
    this.options = options;
  }

  get current(): SaveState {
    return this.state;
  }

  /** The drawing as loaded from the service: what counts as saved. */
  loaded(scene: S): void {
    this.latest = scene;
    this.savedPrint = this.options.fingerprint(scene);
  }

  /** Every change of the drawing, title or summary. A change back to the saved drawing is not dirty. */
  change(scene: S): void {
    this.latest = scene;
    if (this.options.fingerprint(scene) === this.savedPrint && this.state !== 'saving') {
      this.clearTimer();
      if (this.state === 'dirty' || this.state === 'failed') this.set('idle', null);
      return;
    }
    if (this.state !== 'saving') this.set('dirty', null);
    this.clearTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.saveNow(AUTOSAVED);
    }, this.options.delayMs ?? AUTOSAVE_DELAY_MS);
  }

  /** Saves the newest drawing after any save in flight. */
  saveNow(changeNote: string): Promise<void> {
    this.clearTimer();
    this.queue = this.queue.then(() => this.run(changeNote));
    return this.queue;
  }

  /** Leaving the page, closing the window or switching client: nothing pending is dropped. */
  flush(): Promise<void> {
    const pending = this.timer !== null || this.state === 'dirty' || this.state === 'failed';
    this.clearTimer();
    if (this.settle) clearTimeout(this.settle);
    if (!pending || this.latest === null) return this.queue;
    const scene = this.latest;
    // Kept before the save is sent: a closing window may never hear its answer.
    return this.options.keepLocal(scene).then(() => this.saveNow(AUTOSAVED));
  }

  /** Stops the timers of a page that has gone, without saving (tests and a page with nothing to save). */
  dispose(): void {
    this.clearTimer();
    if (this.settle) clearTimeout(this.settle);
  }

  private async run(changeNote: string): Promise<void> {
    const scene = this.latest;
    if (scene === null) return;
    const print = this.options.fingerprint(scene);
    if (print === this.savedPrint) {
      if (this.state !== 'idle' && this.state !== 'saved') this.set('idle', null);
      return;
    }
    this.set('saving', null);
    try {
      await this.options.save(scene, changeNote);
    } catch (error) {
      await this.options.keepLocal(scene);
      this.set('failed', error instanceof Error && error.message ? error.message : null);
      return;
    }
    this.savedPrint = print;
    await this.options.dropLocal();
    // A change made while saving is still waiting for its own timer.
    if (this.latest !== null && this.options.fingerprint(this.latest) !== print) {
      this.set('dirty', null);
      return;
    }
    this.set('saved', null);
    if (this.settle) clearTimeout(this.settle);
    this.settle = setTimeout(() => {
      this.settle = null;
      if (this.state === 'saved') this.set('idle', null);
    }, this.options.settleMs ?? SAVED_SETTLE_MS);
  }

  private clearTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private set(state: SaveState, error: string | null): void {
    this.state = state;
    this.options.onState(state, error);
  }
}
