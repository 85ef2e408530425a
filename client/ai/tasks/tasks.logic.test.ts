import { describe, expect, it } from 'vitest';
import { type AgentTask, groupTasks, inboxHint, mergeTask, noticeFor, parseEvents, rememberFinished, taskAge } from './tasks.logic';

const task = (id: number, status: string, read = false): AgentTask => ({
  id,
  status,
  title: `Task ${id}`,
  read_at: read ? '2026-03-01T00:00:00Z' : null,
});

describe('the tasks inbox', () => {
  it('groups active, unread finished, and the first ten read or cancelled', () => {
    const tasks = [
      task(1, 'running'),
      task(2, 'queued'),
      task(3, 'done'),
      task(4, 'needs_input'),
      task(5, 'failed', true),
      task(6, 'cancelled'),
    ];
    for (let i = 10; i < 22; i++) tasks.push(task(i, 'done', true));
    const groups = groupTasks(tasks);
    expect(groups.active.map((t) => t.id)).toEqual([1, 2]);
    expect(groups.ready.map((t) => t.id)).toEqual([3, 4]);
    expect(groups.recent.map((t) => t.id)).toEqual([5, 6, 10, 11, 12, 13, 14, 15, 16, 17]);
  });

  it('merges a streamed update by id; an unknown id asks for a reload instead of a partial row', () => {
    const list = [task(1, 'running'), task(2, 'queued')];
    expect(mergeTask(list, { id: 2, status: 'running' })?.[1]).toMatchObject({ id: 2, status: 'running', title: 'Task 2' });
    expect(mergeTask(list, { id: 9, status: 'done' })).toBeNull();
  });

  it('tells a task finishing once, however often the update repeats, and not what was finished at load', () => {
    const seen = new Set<string>();
    rememberFinished([task(1, 'done')], seen);
    expect(noticeFor(task(1, 'done'), seen)).toBeNull();
    expect(noticeFor(task(2, 'running'), seen)).toBeNull();
    expect(noticeFor(task(2, 'done'), seen)).toEqual({ title: 'Nuvo task finished', body: 'Task 2', tag: 'nuvo-task-2' });
    expect(noticeFor(task(2, 'done'), seen)).toBeNull();
    expect(noticeFor(task(3, 'needs_input'), seen)?.title).toBe('Nuvo task needs input');
    expect(noticeFor(task(3, 'failed'), seen)?.title).toBe('Nuvo task failed');
  });

  it.each([
    [{ unread: 0, active: 1 }, '1 task running'],
    [{ unread: 3, active: 2 }, '2 tasks running'],
    [{ unread: 1, active: 0 }, '1 finished task'],
    [{ unread: 4, active: 0 }, '4 finished tasks'],
    [{ unread: 0, active: 0 }, 'Background tasks'],
  ])('hint for %j', (counts, hint) => {
    expect(inboxHint(counts)).toBe(hint);
  });

  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    [59, 'just now'],
    [60, '1m ago'],
    [3599, '59m ago'],
    [3600, '1h ago'],
    [86399, '23h ago'],
    [86400 * 3 + 5, '3d ago'],
  ])('%i seconds old reads %s', (seconds, text) => {
    expect(taskAge(new Date(now - seconds * 1000).toISOString(), now)).toBe(text);
  });
});

describe('the live stream', () => {
  it('reads events split across chunks, keeps their ids, and skips what is not JSON', () => {
    const whole =
      'retry: 3000\n\ndata: {"type":"connected","unread":1,"active":0}\n\nid: 7\ndata: {"type":"task_update"}\n\n: keep-alive\n\nid: 8\ndata: not json\n\nid: 9\r\ndata: {"type":"expired"}\r\n\r\n';
    let rest = '';
    const events: { id: number | null; type: unknown }[] = [];
    for (let i = 0; i < whole.length; i += 11) {
      const parsed = parseEvents(rest + whole.slice(i, i + 11));
      rest = parsed.rest;
      events.push(...parsed.events.map((e) => ({ id: e.id, type: e.data.type })));
    }
    expect(events).toEqual([
      { id: null, type: 'connected' },
      { id: 7, type: 'task_update' },
      { id: 9, type: 'expired' },
    ]);
  });
});
