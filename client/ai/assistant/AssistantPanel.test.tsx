import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../../core/i18n';
import { enterDesktopHost, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import AssistantPanel from './AssistantPanel';
import { APPOINTMENT_CREATED_EVENT } from './useAssistant';

withCleanPlatform();

const stream = (...events: unknown[]) =>
  new Response(events.map((e) => (typeof e === 'string' ? e : `data: ${JSON.stringify(e)}\n\n`)).join(''), {
    headers: { 'Content-Type': 'text/event-stream' },
  });

const BASE = {
  'GET /patients': json([{ id: 4, display_name: 'Maya Rivera', client_id: 'C-4' }]),
  'GET /assistant/state': json({ account: { onboarding: { completed: true } } }),
};

async function openAndAsk(text: string, composerName = 'Message Nuvo') {
  fireEvent.pointerDown(await screen.findByTestId('assistant-launcher'), { button: 0, clientX: 5, clientY: 5 });
  fireEvent.pointerUp(screen.getByTestId('assistant-launcher'), { clientX: 5, clientY: 5 });
  const composer = await screen.findByRole('textbox', { name: composerName });
  fireEvent.change(composer, { target: { value: text } });
  fireEvent.keyDown(composer, { key: 'Enter' });
}

describe('the assistant panel', () => {
  it('streams a reply with its sources and applies an approval with one keyed call', async () => {
    const service = signedInAs('licensed', {
      ...BASE,
      'POST /agent/chat': stream(
        { text: 'I can book Maya ' },
        { text: 'on Tuesday.' },
        { type: 'approval_required', actionId: 'act_1', title: 'Book Maya Rivera', preview: 'Tuesday 10:00' },
        { type: 'sources', items: [{ kind: 'record', label: 'Maya Rivera · chart' }] },
        { done: true },
      ),
      'POST /agent/confirm': json({
        ok: true,
        appointment: { display_name: 'Maya Rivera', scheduled_start: '2026-03-03T18:00:00Z', appointment_type: 'individual' },
      }),
    });
    const created = vi.fn();
    window.addEventListener(APPOINTMENT_CREATED_EVENT, created);
    renderInSessions(<AssistantPanel />, '/patients/4');
    await openAndAsk('Book Maya on Tuesday');

    expect(await screen.findByText('I can book Maya on Tuesday.')).toBeInTheDocument();
    expect(screen.getByText('Based on')).toBeInTheDocument();
    const [chat] = service.callsTo('POST', '/agent/chat');
    expect(chat?.body).toMatchObject({
      message: 'Book Maya on Tuesday',
      contextType: 'patient',
      contextId: 4,
      pageContext: { patientId: 4, patientName: 'Maya Rivera' },
    });

    const confirm = screen.getByRole('button', { name: 'Confirm' });
    fireEvent.click(confirm);
    fireEvent.click(confirm);
    expect(await screen.findByText(/^✅ Scheduled, Maya Rivera · /)).toBeInTheDocument();
    const calls = service.callsTo('POST', '/agent/confirm');
    expect(calls).toHaveLength(1);
    expect(calls[0]?.headers.get('Idempotency-Key')).toBe('confirm-act_1');
    expect(created).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('approval-card')).toBeNull();
    expect(document.title).not.toContain('Maya');
    window.removeEventListener(APPOINTMENT_CREATED_EVENT, created);
  });

  it('refuses an artifact on another site without sending the session there', async () => {
    const service = signedInAs('licensed', {
      ...BASE,
      'POST /agent/chat': stream(
        { type: 'document_ready', title: 'Letter', downloadUrl: 'https://elsewhere.example/api/file' },
        { done: true },
      ),
    });
    renderInSessions(<AssistantPanel />, '/dashboard');
    await openAndAsk('Draft a letter for Maya');
    fireEvent.click(await screen.findByRole('button', { name: /Download/ }));
    expect(await screen.findByText('Could not download report')).toBeInTheDocument();
    expect(service.calls.some((c) => c.url.includes('elsewhere.example'))).toBe(false);
  });

  describe('inside the desktop window with the service out of reach', () => {
    it('answers from the local model and marks the answer', async () => {
      enterDesktopHost();
      signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': new TypeError('Failed to fetch'),
        'POST /v1/chat/completions': stream(
          { choices: [{ delta: { content: 'Slow breathing ' } }] },
          { choices: [{ delta: { content: 'can help.' } }] },
          'data: [DONE]\n\n',
        ),
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      await openAndAsk('What helps with panic?');
      expect(await screen.findByText('Slow breathing can help.')).toBeInTheDocument();
      expect(screen.getByText('Offline')).toBeInTheDocument();
      expect(screen.getByText('From general clinical knowledge — not your records.')).toBeInTheDocument();
    });

    it('sends the local model the earlier turns once and the new question last', async () => {
      enterDesktopHost();
      const answer = (text: string) => () => stream({ choices: [{ delta: { content: text } }] }, 'data: [DONE]\n\n');
      const service = signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': new TypeError('Failed to fetch'),
        'POST /v1/chat/completions': [answer('Try slow breathing.'), answer('Grounding works too.')],
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      await openAndAsk('What helps with panic?');
      expect(await screen.findByText('Try slow breathing.')).toBeInTheDocument();
      const composer = screen.getByRole('textbox', { name: 'Message Nuvo' });
      fireEvent.change(composer, { target: { value: 'And at night?' } });
      fireEvent.keyDown(composer, { key: 'Enter' });
      expect(await screen.findByText('Grounding works too.')).toBeInTheDocument();

      const asked = service.callsTo('POST', '/v1/chat/completions').map((c) => (c.body as { messages: unknown[] }).messages.slice(1));
      expect(asked).toEqual([
        [{ role: 'user', content: 'What helps with panic?' }],
        [
          { role: 'user', content: 'What helps with panic?' },
          { role: 'assistant', content: 'Try slow breathing.' },
          { role: 'user', content: 'And at night?' },
        ],
      ]);
    });

    it('asks a long request once when it could not go to the background either', async () => {
      enterDesktopHost();
      const text = 'Summarize the outcome trends across my caseload';
      const service = signedInAs('licensed', {
        ...BASE,
        'POST /agent/tasks': new TypeError('Failed to fetch'),
        'POST /agent/chat': new TypeError('Failed to fetch'),
        'POST /v1/chat/completions': stream({ choices: [{ delta: { content: 'Offline, I cannot read charts.' } }] }, 'data: [DONE]\n\n'),
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      await openAndAsk(text);
      expect(await screen.findByText('Offline, I cannot read charts.')).toBeInTheDocument();
      expect(service.callsTo('POST', '/agent/tasks')).toHaveLength(1);
      const [local] = service.callsTo('POST', '/v1/chat/completions');
      expect((local?.body as { messages: unknown[] }).messages.slice(1)).toEqual([{ role: 'user', content: text }]);
    });

    it('says the offline assistant is not ready when the local server is gone too', async () => {
      enterDesktopHost();
      signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': new TypeError('Failed to fetch'),
        'POST /v1/chat/completions': new TypeError('Failed to fetch'),
        'GET /health': new TypeError('Failed to fetch'),
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      await openAndAsk('What helps with panic?');
      expect(await screen.findByText('Offline AI is not running yet.')).toBeInTheDocument();
      await waitFor(() => expect(screen.getByText(/I lost the cloud connection, and offline AI is not ready yet/)).toBeInTheDocument());
    });

    it('says so in the interface language', async () => {
      enterDesktopHost();
      signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': new TypeError('Failed to fetch'),
        'POST /v1/chat/completions': new TypeError('Failed to fetch'),
        'GET /health': new TypeError('Failed to fetch'),
      });
      await changeLanguage('es');
      try {
        renderInSessions(<AssistantPanel />, '/dashboard');
        await openAndAsk('¿Qué ayuda con el pánico?', 'Mensaje para Nuvo');
        expect(await screen.findByText('La IA sin conexión aún no se está ejecutando.')).toBeInTheDocument();
      } finally {
        await changeLanguage('en');
      }
    });
  });
});
