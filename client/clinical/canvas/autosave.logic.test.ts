import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Autosaver } from './autosave.logic';

interface Scene {
  text: string;
}

function harness(save: (scene: Scene, note: string) => Promise<void> = async () => {}) {
  const states: string[] = [];
  const saves: [string, string][] = [];
  const local: (string | null)[] = [];
  const saver = new Autosaver<Scene>({
    save: async (scene, note) => {
      saves.push([scene.text, note]);
      await save(scene, note);
    },
    fingerprint: (scene) => scene.text,
    keepLocal: async (scene) => void local.push(scene.text),
    dropLocal: async () => void local.push(null),
    onState: (state) => states.push(state),
  });
  saver.loaded({ text: '' });
  return { saver, states, saves, local };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the canvas save loop', () => {
  it('goes dirty → saving → saved → idle, with one autosave 1.5 s after the last change', async () => {
    const { saver, states, saves } = harness();
    saver.change({ text: 'a' });
    await vi.advanceTimersByTimeAsync(1000);
    saver.change({ text: 'ab' });
    await vi.advanceTimersByTimeAsync(1499);
    expect(saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves).toEqual([['ab', 'Autosaved']]);
    await vi.advanceTimersByTimeAsync(2500);
    expect(states).toEqual(['dirty', 'dirty', 'saving', 'saved', 'idle']);
  });

  it.each([['a manual save then the pending autosave of the same drawing', ['ab', 'Saved clinical canvas']]])(
    'skips %s',
    async (_case, first) => {
      const { saver, saves } = harness();
      saver.change({ text: 'ab' });
      await saver.saveNow('Saved clinical canvas');
      await vi.advanceTimersByTimeAsync(5000);
      await saver.saveNow('Saved clinical canvas');
      expect(saves).toEqual([first]);
    },
  );

  it('saves at once on leaving, keeping a local copy until the service has it', async () => {
    const { saver, saves, local } = harness();
    saver.change({ text: 'stroke' });
    await vi.advanceTimersByTimeAsync(400);
    await saver.flush();
    expect(saves).toEqual([['stroke', 'Autosaved']]);
    expect(local).toEqual(['stroke', null]);
    // The timer of the page that has gone does not save again.
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toHaveLength(1);
  });

  it('keeps the local copy and reports the failure when the save is refused', async () => {
    const { saver, states, local } = harness(async () => {
      throw new Error('The service is down.');
    });
    const errors: (string | null)[] = [];
    saver['options'].onState = (state, error) => {
      states.push(state);
      errors.push(error);
    };
    saver.change({ text: 'stroke' });
    await saver.flush();
    expect(local).toEqual(['stroke', 'stroke']);
    expect(states.at(-1)).toBe('failed');
    expect(errors.at(-1)).toBe('The service is down.');
  });

  it('has nothing to flush when the drawing is saved', async () => {
    const { saver, saves, local } = harness();
    await saver.flush();
    saver.change({ text: '' });
    await saver.flush();
    expect([saves, local]).toEqual([[], []]);
  });

  it('lands the newest drawing when a change comes while a save is in flight', async () => {
    let release: () => void = () => {};
    const { saver, saves, states } = harness((scene) =>
      scene.text === 'a' ? new Promise<void>((resolve) => (release = resolve)) : Promise.resolve(),
    );
    saver.change({ text: 'a' });
    await vi.advanceTimersByTimeAsync(1500);
    saver.change({ text: 'ab' });
    release();
    await vi.advanceTimersByTimeAsync(1500);
    expect(saves.map(([text]) => text)).toEqual(['a', 'ab']);
    expect(states).toContain('dirty');
    expect(states.at(-1)).toBe('saved');
  });
});
