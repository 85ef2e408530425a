import { Suspense, useEffect } from 'react';
import { useLocation } from 'react-router';
import { isDesktopHost } from '../desktop/host';
import { useFeatures, useSlot } from '../features/registry';
import { translate } from '../i18n';
import { DEFAULT_DESCRIPTION, pageHead } from './titles.logic';

/** The document title per path, and the description public pages are shared with. */
export function PageTitles() {
  const { pathname } = useLocation();
  const { titles } = useFeatures();
  useEffect(() => {
    const head = pageHead(pathname, titles);
    document.title = head.title
      .split(' · ')
      .map((part) => translate(part))
      .join(' · ');
    const meta = document.querySelector<HTMLMetaElement>('meta[name="description"]');
    if (meta) meta.content = translate(head.description ?? DEFAULT_DESCRIPTION);
  }, [pathname, titles]);
  return null;
}

/** A new page starts at its top, unless the address points into it. */
export function ScrollToTop() {
  const { pathname, hash } = useLocation();
  useEffect(() => {
    if (hash) return;
    try {
      window.scrollTo(0, 0);
    } catch {
      // Environments without scrolling.
    }
  }, [pathname, hash]);
  return null;
}

/**
 * The offline AI setup card, offered by a feature as the slot "root.offline-ai-setup". Only the
 * desktop window has a local model server, so elsewhere the card's code is not even loaded.
 */
export function OfflineAiSetupSlot() {
  const Panel = useSlot(OFFLINE_AI_SETUP_SLOT);
  if (!Panel || !isDesktopHost()) return null;
  return (
    <Suspense fallback={null}>
      <Panel />
    </Suspense>
  );
}

export const OFFLINE_AI_SETUP_SLOT = 'root.offline-ai-setup';

/** The assistant's launcher and panel, offered by a feature as "frame.assistant"; workspace pages only. */
export function AssistantSlot() {
  const Panel = useSlot(ASSISTANT_SLOT);
  if (!Panel) return null;
  return (
    <Suspense fallback={null}>
      <Panel />
    </Suspense>
  );
}

export const ASSISTANT_SLOT = 'frame.assistant';

/** The background tasks inbox beside the alerts, offered by a feature as "frame.tasks-inbox". */
export function TasksInboxSlot() {
  const Inbox = useSlot(TASKS_INBOX_SLOT);
  if (!Inbox) return null;
  return (
    <Suspense fallback={null}>
      <Inbox />
    </Suspense>
  );
}

export const TASKS_INBOX_SLOT = 'frame.tasks-inbox';
