/**
 * The desktop update channel from the page's side: ask the host for an offer, have it
 * download, verify and install the offer, then restart into the new version.
 */
import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';
import { readStorage, writeStorage } from '../lib/storage';
import { getDesktopHost, isDesktopHost } from './host';
import {
  advanceProgress,
  CHECK_TIMEOUT_MS,
  type CheckResult,
  type DesktopUpdateOffer,
  INITIAL_UPDATER,
  isAutoCheckDue,
  LAST_CHECK_KEY,
  MESSAGES,
  NO_PROGRESS,
  readOffer,
  summarizeOffer,
  updaterReducer,
} from './update.logic';

/** The host's commands for updates and for restarting the program. */
export const UPDATE_COMMANDS = {
  check: 'updater.check',
  downloadAndInstall: 'updater.download_and_install',
  restart: 'process.restart',
} as const;

let nextChannel = 1;

/** "unavailable" outside the desktop host; otherwise "available" with the offer, or "latest". */
export async function checkDesktopUpdate(timeout: number = CHECK_TIMEOUT_MS): Promise<CheckResult> {
  const host = getDesktopHost();
  if (!host) return { state: 'unavailable' };
  const answer = await host.invoke(UPDATE_COMMANDS.check, { timeout });
  const offer = readOffer(answer);
  return offer ? { state: 'available', offer } : { state: 'latest' };
}

/**
 * Downloads and installs the offer, handing `onProgress` each progress label, then asks
 * the host to restart. A failed restart is ignored: the new version runs at the next start.
 */
export async function installDesktopUpdate(offer: DesktopUpdateOffer | null, onProgress?: (label: string) => void): Promise<void> {
  const host = getDesktopHost();
  if (!offer || !host) throw new Error(MESSAGES.noUpdate);

  // The host sends the download's events as an application event of this name.
  const channel = `nuvo-update-progress-${Date.now().toString(36)}-${nextChannel++}`;
  let progress = NO_PROGRESS;
  const onEvent = (message: unknown) => {
    progress = advanceProgress(progress, unwrapEvent(message, channel));
    onProgress?.(progress.label);
  };
  let stop: unknown = null;
  try {
    stop = await host.listen(channel, onEvent);
  } catch {
    // Progress is a nicety; the install itself does not depend on it.
  }
  try {
    await host.invoke(UPDATE_COMMANDS.downloadAndInstall, { rid: offer.rid, onEvent: channel });
  } finally {
    if (typeof stop === 'function') {
      try {
        await (stop as () => unknown)();
      } catch {
        // The listener goes with the page anyway.
      }
    }
  }
  try {
    await host.invoke(UPDATE_COMMANDS.restart, {});
  } catch {
    // Ignored on purpose: the update is installed.
  }
}

// A listener may receive the event itself or the bridge's envelope around it.
function unwrapEvent(message: unknown, channel: string): unknown {
  if (message && typeof message === 'object') {
    const m = message as { event?: unknown; payload?: unknown };
    if (m.event === channel && 'payload' in m) return m.payload;
  }
  return message;
}

/**
 * The state behind the update prompt (automatic: checks quietly on start when the last
 * successful check is over 12 hours old) and the settings card (manual).
 */
export function useDesktopUpdater(automatic = false) {
  const [snapshot, dispatch] = useReducer(updaterReducer, INITIAL_UPDATER);

  const check = useCallback(async (quiet = false) => {
    if (!isDesktopHost()) {
      dispatch({ type: 'outside-host', quiet });
      return;
    }
    dispatch({ type: 'check-started', quiet });
    try {
      const result = await checkDesktopUpdate(CHECK_TIMEOUT_MS);
      if (result.state !== 'unavailable') writeStorage(LAST_CHECK_KEY, String(Date.now()));
      dispatch({ type: 'check-finished', quiet, result });
    } catch (error) {
      dispatch({ type: 'check-failed', quiet, error });
    }
  }, []);

  const { offer } = snapshot;
  const install = useCallback(async () => {
    dispatch({ type: 'install-started' });
    try {
      await installDesktopUpdate(offer, (label) => dispatch({ type: 'install-progress', label }));
      dispatch({ type: 'install-finished' });
    } catch (error) {
      dispatch({ type: 'install-failed', error });
    }
  }, [offer]);

  const started = useRef(false);
  useEffect(() => {
    if (!automatic || started.current) return;
    started.current = true;
    if (isDesktopHost() && isAutoCheckDue(readStorage(LAST_CHECK_KEY), Date.now())) void check(true);
  }, [automatic, check]);

  const summary = useMemo(() => summarizeOffer(offer), [offer]);
  return { ...snapshot, summary, check, install };
}

export type DesktopUpdater = ReturnType<typeof useDesktopUpdater>;
