import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { isDesktopHost, isNativeMobile } from '../../core/api';
import { agentKeys, fetchCounts, fetchTasks, openTaskStream } from './agentApi';
import { type AgentTask, mergeTask, noticeFor, parseEvents, rememberFinished, type TaskCounts, type TaskNotice } from './tasks.logic';

export const POLL_MS = 10_000;
/** After a dropped stream, how long polling carries on before the stream is tried again. */
const RECONNECT_MS = 10_000;
const ICON = '/icons/icon-192.png';

const wait = (ms: number, signal: AbortSignal) =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, ms);
    signal.addEventListener('abort', () => (clearTimeout(timer), resolve()), { once: true });
  });

/** The window's own notifications, where the window has them; the desktop window does not. */
function systemNotice(notice: TaskNotice, onClick: () => void): boolean {
  if (isDesktopHost() || typeof Notification === 'undefined' || Notification.permission !== 'granted') return false;
  try {
    const note = new Notification(notice.title, { body: notice.body, icon: ICON, tag: notice.tag });
    note.onclick = () => {
      window.focus();
      onClick();
    };
    return true;
  } catch {
    return false;
  }
}

/** Asked once, when the inbox is first opened; the desktop window answers every request with no. */
export function askNotificationPermission(): void {
  if (isDesktopHost() || typeof Notification === 'undefined' || Notification.permission !== 'default') return;
  void Notification.requestPermission().catch(() => undefined);
}

/**
 * The tasks and their counts, kept live by the service's event stream (resuming from the last
 * event after a drop or an expired session) with polling while the stream is down, and a notice
 * the first time each task is seen finished.
 */
export function useTaskFeed(open: boolean, onNoticeClick: () => void) {
  const queryClient = useQueryClient();
  const [polling, setPolling] = useState(isNativeMobile());
  const [toasts, setToasts] = useState<TaskNotice[]>([]);
  const seen = useRef(new Set<string>());
  const primed = useRef(false);
  const clickRef = useRef(onNoticeClick);
  clickRef.current = onNoticeClick;

  const tasks = useQuery({
    queryKey: agentKeys.tasks,
    queryFn: fetchTasks,
    refetchInterval: polling && open ? POLL_MS : false,
  });
  const counts = useQuery({ queryKey: agentKeys.counts, queryFn: fetchCounts, refetchInterval: polling ? POLL_MS : false });

  // A streamed update is always a change; a polled list is compared with what was seen before.
  const notify = useCallback((task: AgentTask, streamed = false) => {
    if (!primed.current && !streamed) return;
    const notice = noticeFor(task, seen.current);
    if (!notice) return;
    if (!systemNotice(notice, () => clickRef.current())) setToasts((list) => [...list.filter((t) => t.tag !== notice.tag), notice]);
  }, []);

  // What was finished before this page opened is not news; everything after is told once.
  useEffect(() => {
    if (!tasks.data) return;
    if (!primed.current) {
      rememberFinished(tasks.data, seen.current);
      primed.current = true;
      return;
    }
    for (const task of tasks.data) notify(task);
  }, [tasks.data, notify]);

  useEffect(() => {
    if (isNativeMobile()) return;
    const controller = new AbortController();
    let last = 0;
    const handle = (data: Record<string, unknown>) => {
      if (data.type === 'connected') {
        queryClient.setQueryData<TaskCounts>(agentKeys.counts, {
          unread: Number(data.unread) || 0,
          active: Number(data.active) || 0,
        });
      } else if (data.type === 'task_update' && data.task && typeof data.task === 'object') {
        const task = data.task as AgentTask;
        const current = queryClient.getQueryData<AgentTask[]>(agentKeys.tasks);
        const merged = current ? mergeTask(current, task) : null;
        if (merged) queryClient.setQueryData(agentKeys.tasks, merged);
        else void queryClient.invalidateQueries({ queryKey: agentKeys.tasks, exact: true });
        void queryClient.invalidateQueries({ queryKey: agentKeys.counts, exact: true });
        void queryClient.invalidateQueries({ queryKey: agentKeys.task(task.id) });
        notify(task, true);
      } else if (data.type === 'workflow_update') {
        void queryClient.invalidateQueries({ queryKey: ['agent', 'workflows'] });
      } else if (data.type === 'reload') {
        void queryClient.invalidateQueries({ queryKey: ['agent', 'tasks'] });
      }
    };
    void (async () => {
      while (!controller.signal.aborted) {
        try {
          const response = await openTaskStream(last, controller.signal);
          if (!response.body) throw new Error('no stream');
          setPolling(false);
          const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
          let buffer = '';
          for (;;) {
            const { value, done } = await reader.read();
            if (done) break;
            const parsed = parseEvents(buffer + value);
            buffer = parsed.rest;
            for (const event of parsed.events) {
              if (event.id !== null) last = event.id;
              handle(event.data);
            }
          }
          // A clean end: the session expired. The next call refreshes it and resumes after `last`.
          await wait(300, controller.signal);
        } catch {
          if (controller.signal.aborted) return;
          setPolling(true);
          await wait(RECONNECT_MS, controller.signal);
        }
      }
    })();
    return () => controller.abort();
  }, [queryClient, notify]);

  const dismissToast = (tag: string) => setToasts((list) => list.filter((t) => t.tag !== tag));
  return { tasks, counts, toasts, dismissToast };
}
