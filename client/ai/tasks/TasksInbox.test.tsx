import { screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { enterDesktopHost, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import TasksInbox from './TasksInbox';

withCleanPlatform();

/** A live stream that sends its frames a moment after it opens and then stays open, as the service's does. */
const stream = (frames: string) => () => {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      setTimeout(() => controller.enqueue(new TextEncoder().encode(frames)), 200);
    },
  });
  return new Response(body, { headers: { 'Content-Type': 'text/event-stream' } });
};

const RUNNING = { id: 1, title: 'Quarterly review', status: 'running', read_at: null };

describe('the tasks inbox', () => {
  it('in the desktop window, tells a finished task in the app once, and reloads for a task it does not know', async () => {
    enterDesktopHost();
    const service = signedInAs('licensed', {
      'GET /agent/tasks': json({ tasks: [RUNNING] }),
      'GET /agent/tasks/unread-count': json({ unread: 0, active: 1 }),
      'GET /agent/tasks/stream': stream(
        [
          'data: {"type":"connected","unread":0,"active":1}',
          `id: 4\ndata: ${JSON.stringify({ type: 'task_update', task: { ...RUNNING, status: 'done' } })}`,
          `id: 5\ndata: ${JSON.stringify({ type: 'task_update', task: { ...RUNNING, status: 'done' } })}`,
          `id: 6\ndata: ${JSON.stringify({ type: 'task_update', task: { id: 2, title: 'New one', status: 'queued' } })}`,
          '',
        ].join('\n\n'),
      ),
    });
    renderInSessions(<TasksInbox />, '/dashboard');
    const notice = await screen.findByTestId('task-notice');
    expect(notice).toHaveTextContent('Nuvo task finished');
    expect(notice).toHaveTextContent('Quarterly review');
    await waitFor(() => expect(service.callsTo('GET', '/agent/tasks').length).toBeGreaterThanOrEqual(2));
    expect(screen.getAllByTestId('task-notice')).toHaveLength(1);
  });
});
