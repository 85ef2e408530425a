import { useEffect, useRef, useState } from 'react';
import { dropLocalCopy, keepLocalCopy } from '../../core/lib/localCopy';
import { saveCanvas } from './api';
import { Autosaver } from './autosave.logic';
import type { CanvasScene } from './CanvasEditor';
import { buildEnvelope, type SaveState, sceneFingerprint } from './envelope.logic';

export interface SavedScene extends CanvasScene {
  title: string;
  summary: string;
}

export const fingerprintOf = (scene: SavedScene) => sceneFingerprint(scene.title, scene.summary, scene.elements, scene.files);

/**
 * The save loop of one chart's canvas for as long as the page shows it: leaving the page,
 * closing the window or switching to another client's canvas flushes what is pending.
 */
export function useCanvasSaver(patientId: number | null, localKey: string | null, onSaved: () => void) {
  const [state, setState] = useState<SaveState>('idle');
  const [error, setError] = useState<string | null>(null);
  const saved = useRef(onSaved);
  saved.current = onSaved;
  const [saver] = useState(() =>
    patientId === null || localKey === null
      ? null
      : new Autosaver<SavedScene>({
          fingerprint: fingerprintOf,
          save: async (scene, changeNote) => {
            await saveCanvas(patientId, {
              title: scene.title,
              clinical_summary: scene.summary,
              change_note: changeNote,
              envelope: buildEnvelope(scene.elements, scene.appState, scene.files),
            });
            saved.current();
          },
          keepLocal: (scene) => keepLocalCopy(localKey, scene),
          dropLocal: () => dropLocalCopy(localKey),
          onState: (next, message) => {
            setState(next);
            setError(message);
          },
        }),
  );

  useEffect(() => {
    if (!saver) return undefined;
    const leave = () => void saver.flush();
    window.addEventListener('beforeunload', leave);
    window.addEventListener('pagehide', leave);
    return () => {
      window.removeEventListener('beforeunload', leave);
      window.removeEventListener('pagehide', leave);
      // Leaving the page: the save goes on after the page has gone.
      void saver.flush();
      saver.dispose();
    };
  }, [saver]);

  return { saver, state, error };
}
