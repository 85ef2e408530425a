import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../../core/i18n';
import { enterDesktopHost, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs, THERAPISTS } from '../../core/testing/session';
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

  it('asks about an overlapping booking instead of failing, and books anyway only when told', async () => {
    const service = signedInAs('licensed', {
      ...BASE,
      'POST /agent/chat': stream(
        { type: 'approval_required', actionId: 'act_2', title: 'Book Maya Rivera', preview: 'Tuesday 10:00' },
        { done: true },
      ),
      'POST /agent/confirm': (call) =>
        (call.body as { force?: boolean }).force
          ? json({ ok: true, appointment: { display_name: 'Maya Rivera', scheduled_start: '2026-03-03T18:00:00Z' } })
          : json(
              {
                error: 'This time overlaps another appointment.',
                code: 'APPOINTMENT_CONFLICT',
                conflicts: [{ scheduled_start: '2026-03-03T18:00:00Z', display_name: 'Jordan Lee' }],
              },
              409,
            ),
    });
    renderInSessions(<AssistantPanel />, '/patients/4');
    await openAndAsk('Book Maya on Tuesday');
    fireEvent.click(await screen.findByRole('button', { name: 'Confirm' }));

    const question = await screen.findByTestId('overlap-question');
    expect(question).toHaveTextContent('Jordan Lee');
    expect(screen.queryByRole('alert', { name: /could not/i })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Book anyway' }));
    expect(await screen.findByText(/^✅ Scheduled, Maya Rivera · /)).toBeInTheDocument();
    const calls = service.callsTo('POST', '/agent/confirm');
    expect(calls.map((c) => (c.body as { force?: boolean }).force ?? false)).toEqual([false, true]);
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

  it.each([
    // The service sends the schedule's zone with the booking; the card reads it there, as the service's text does.
    [{ scheduledStart: '2026-03-03T18:00:00Z', actionId: 'a1', timeZone: 'America/New_York' }, /^Tuesday, March 3(,| at) 1:00\sPM EST$/],
    // Without one, the clinician's own zone (here Tokyo) stands in, named unless the device keeps it too.
    [
      { scheduledStart: '2026-03-03T18:00:00Z', actionId: 'a1' },
      Intl.DateTimeFormat().resolvedOptions().timeZone === 'Asia/Tokyo'
        ? /^Wednesday, March 4(,| at) 3:00\sAM$/
        : /^Wednesday, March 4(,| at) 3:00\sAM GMT\+9$/,
    ],
  ])('shows a proposed booking on the schedule’s clock, not the device’s (%#)', async (payload, shown) => {
    signedInAs(
      { ...THERAPISTS.licensed, preferred_timezone: 'Asia/Tokyo' },
      {
        ...BASE,
        'POST /agent/chat': stream(
          { type: 'assistant_action', action: { kind: 'schedule_picker', title: 'Book Maya Rivera', payload } },
          { done: true },
        ),
      },
    );
    renderInSessions(<AssistantPanel />, '/schedule');
    await openAndAsk('Book Maya');
    expect(await screen.findByText(shown)).toBeInTheDocument();
  });

  describe('images in the composer', () => {
    const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const png = (name: string) => new File([PNG], name, { type: 'image/png' });
    const pick = (...files: File[]) => fireEvent.change(screen.getByTestId('composer-image-input'), { target: { files } });
    async function openPanel() {
      fireEvent.pointerDown(await screen.findByTestId('assistant-launcher'), { button: 0, clientX: 5, clientY: 5 });
      fireEvent.pointerUp(screen.getByTestId('assistant-launcher'), { clientX: 5, clientY: 5 });
      return screen.findByRole('textbox', { name: 'Message Nuvo' });
    }

    it('sends images alone with the standing request, marks the message and empties the composer', async () => {
      const service = signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': stream({ text: 'I received 2 images (PNG).' }, { done: true }),
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      await openPanel();
      pick(png('rash.png'), png('chart.png'));
      await waitFor(() => expect(screen.getAllByRole('button', { name: /^Remove image/ })).toHaveLength(2));
      fireEvent.click(screen.getByRole('button', { name: 'Remove image chart.png' }));
      pick(png('wound.png'));
      await waitFor(() => expect(screen.getAllByRole('button', { name: /^Remove image/ })).toHaveLength(2));
      fireEvent.click(screen.getByRole('button', { name: 'Send' }));

      expect(await screen.findByText('I received 2 images (PNG).')).toBeInTheDocument();
      const [chat] = service.callsTo('POST', '/agent/chat');
      const body = chat?.body as { message: string; imageAttachments: { mimeType: string; dataUrl: string }[] };
      expect(body.message).toBe('Please describe what is visible in this image and help me think through any clinically relevant details.');
      expect(body.imageAttachments).toEqual([
        { mimeType: 'image/png', dataUrl: 'data:image/png;base64,iVBORw0KGgo=' },
        { mimeType: 'image/png', dataUrl: 'data:image/png;base64,iVBORw0KGgo=' },
      ]);
      expect(screen.getByText(/\[Attached 2 images\]/)).toBeInTheDocument();
      expect(screen.queryByRole('button', { name: /^Remove image/ })).toBeNull();
      expect(service.calls.some((c) => c.url.includes('base64'))).toBe(false);
    });

    it('refuses files that are not images, too large, or one too many, with a sentence', async () => {
      signedInAs('licensed', BASE);
      renderInSessions(<AssistantPanel />, '/dashboard');
      await openPanel();
      pick(new File(['%PDF-1.4'], 'intake.pdf', { type: 'application/pdf' }));
      expect(await screen.findByText('Only images can be attached.')).toBeInTheDocument();
      const huge = png('scan.png');
      Object.defineProperty(huge, 'size', { value: 9 * 1024 * 1024 });
      pick(huge);
      expect(await screen.findByText('Image is too large. Please use an image under 8 MB.')).toBeInTheDocument();
      pick(png('1.png'), png('2.png'), png('3.png'), png('4.png'));
      expect(await screen.findByText('You can attach up to 3 images to one message.')).toBeInTheDocument();
      await waitFor(() => expect(screen.getAllByRole('button', { name: /^Remove image/ })).toHaveLength(3));
      expect(screen.getByRole('button', { name: 'Attach images' })).toBeDisabled();
    });

    it('keeps the images in the composer when the service refuses them', async () => {
      signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': json({ error: 'Image is too large. Please use an image under 8 MB.' }, 400),
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      const composer = await openPanel();
      pick(png('rash.png'));
      await screen.findByRole('button', { name: 'Remove image rash.png' });
      fireEvent.change(composer, { target: { value: 'What is this?' } });
      fireEvent.keyDown(composer, { key: 'Enter' });
      expect(await screen.findByText('Image is too large. Please use an image under 8 MB.')).toBeInTheDocument();
      expect(screen.getByRole('button', { name: 'Remove image rash.png' })).toBeInTheDocument();
      expect(composer).toHaveValue('What is this?');
    });

    it('tells trainees about agency records beside the images', async () => {
      signedInAs('trainee', BASE);
      renderInSessions(<AssistantPanel />, '/t/dashboard');
      await openPanel();
      pick(png('genogram.png'));
      expect(await screen.findByText('Only attach agency PHI if your site permits Nuvo alongside the official EHR.')).toBeInTheDocument();
    });
  });

  describe('dictation in the composer', () => {
    class FakeRecognition {
      static last: FakeRecognition | null = null;
      continuous = false;
      interimResults = false;
      lang = '';
      onresult: ((event: unknown) => void) | null = null;
      onerror: ((event: { error: string }) => void) | null = null;
      onend: (() => void) | null = null;
      start() {
        FakeRecognition.last = this;
      }
      stop() {
        this.onend?.();
      }
      hear(words: string) {
        this.onresult?.({ resultIndex: 0, results: [{ isFinal: true, 0: { transcript: words } }] });
      }
    }

    it('adds what was heard to the composer without sending it', async () => {
      vi.stubGlobal('webkitSpeechRecognition', FakeRecognition);
      try {
        const service = signedInAs('licensed', BASE);
        renderInSessions(<AssistantPanel />, '/dashboard');
        fireEvent.pointerDown(await screen.findByTestId('assistant-launcher'), { button: 0, clientX: 5, clientY: 5 });
        fireEvent.pointerUp(screen.getByTestId('assistant-launcher'), { clientX: 5, clientY: 5 });
        const composer = await screen.findByRole('textbox', { name: 'Message Nuvo' });
        fireEvent.change(composer, { target: { value: 'Draft a note:' } });
        fireEvent.click(screen.getByRole('button', { name: 'Tap to dictate' }));
        expect(screen.getByText('Listening... tap mic to stop')).toBeInTheDocument();
        act(() => FakeRecognition.last?.hear('client slept better this week'));
        expect(composer).toHaveValue('Draft a note: client slept better this week');
        fireEvent.click(screen.getByRole('button', { name: 'Tap to stop' }));
        expect(screen.queryByText('Listening... tap mic to stop')).toBeNull();
        expect(service.callsTo('POST', '/agent/chat')).toHaveLength(0);
      } finally {
        vi.unstubAllGlobals();
      }
    });

    it('says why when the microphone is refused', async () => {
      vi.stubGlobal('webkitSpeechRecognition', FakeRecognition);
      try {
        signedInAs('licensed', BASE);
        renderInSessions(<AssistantPanel />, '/dashboard');
        fireEvent.pointerDown(await screen.findByTestId('assistant-launcher'), { button: 0, clientX: 5, clientY: 5 });
        fireEvent.pointerUp(screen.getByTestId('assistant-launcher'), { clientX: 5, clientY: 5 });
        fireEvent.click(await screen.findByRole('button', { name: 'Tap to dictate' }));
        act(() => FakeRecognition.last?.onerror?.({ error: 'not-allowed' }));
        expect(await screen.findByRole('alert')).toHaveTextContent('Microphone access was blocked.');
      } finally {
        vi.unstubAllGlobals();
      }
    });

    it('offers no microphone where the web view can neither recognise nor record speech', async () => {
      signedInAs('licensed', BASE);
      renderInSessions(<AssistantPanel />, '/dashboard');
      fireEvent.pointerDown(await screen.findByTestId('assistant-launcher'), { button: 0, clientX: 5, clientY: 5 });
      fireEvent.pointerUp(screen.getByTestId('assistant-launcher'), { clientX: 5, clientY: 5 });
      await screen.findByRole('textbox', { name: 'Message Nuvo' });
      expect(screen.queryByRole('button', { name: 'Tap to dictate' })).toBeNull();
    });
  });

  describe('inside the desktop window with the service out of reach', () => {
    it('answers from the local model, marks the answer and the header, and clears the header when the service is back', async () => {
      enterDesktopHost();
      signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': [new TypeError('Failed to fetch'), stream({ text: 'Back online.' }, { done: true })],
        'POST /v1/chat/completions': stream(
          { choices: [{ delta: { content: 'Slow breathing ' } }] },
          { choices: [{ delta: { content: 'can help.' } }] },
          'data: [DONE]\n\n',
        ),
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      await openAndAsk('What helps with panic?');
      expect(screen.getByTestId('assistant-status')).toHaveAccessibleName('Online');
      expect(await screen.findByText('Slow breathing can help.')).toBeInTheDocument();
      expect(screen.getByText('Offline')).toBeInTheDocument();
      expect(screen.getByText('From general clinical knowledge — not your records.')).toBeInTheDocument();
      expect(screen.getByTestId('assistant-status')).toHaveAccessibleName('Offline');

      const composer = screen.getByRole('textbox', { name: 'Message Nuvo' });
      fireEvent.change(composer, { target: { value: 'And now?' } });
      fireEvent.keyDown(composer, { key: 'Enter' });
      expect(await screen.findByText('Back online.')).toBeInTheDocument();
      expect(screen.getByTestId('assistant-status')).toHaveAccessibleName('Online');
      // The earlier answer keeps its mark: it still came from the local model.
      expect(screen.getByText('Offline')).toBeInTheDocument();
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

    it('never hands images to the local model: the failure shows and the message stays for another try', async () => {
      enterDesktopHost();
      const service = signedInAs('licensed', {
        ...BASE,
        'POST /agent/chat': new TypeError('Failed to fetch'),
        'POST /v1/chat/completions': stream({ choices: [{ delta: { content: 'From your words alone: rest.' } }] }, 'data: [DONE]\n\n'),
      });
      renderInSessions(<AssistantPanel />, '/dashboard');
      fireEvent.pointerDown(await screen.findByTestId('assistant-launcher'), { button: 0, clientX: 5, clientY: 5 });
      fireEvent.pointerUp(screen.getByTestId('assistant-launcher'), { clientX: 5, clientY: 5 });
      fireEvent.change(await screen.findByTestId('composer-image-input'), {
        target: { files: [new File([new Uint8Array([0xff, 0xd8, 0xff])], 'a.jpg', { type: 'image/jpeg' })] },
      });
      await screen.findByRole('button', { name: 'Remove image a.jpg' });
      const composer = screen.getByRole('textbox', { name: 'Message Nuvo' });
      fireEvent.change(composer, { target: { value: 'Is this healing?' } });
      fireEvent.keyDown(composer, { key: 'Enter' });
      expect(await screen.findByRole('button', { name: 'Remove image a.jpg' })).toBeInTheDocument();
      await waitFor(() => expect(screen.getByRole('textbox', { name: 'Message Nuvo' })).toHaveValue('Is this healing?'));
      expect(screen.queryByText(/From your words alone/)).not.toBeInTheDocument();
      expect(service.callsTo('POST', '/v1/chat/completions')).toHaveLength(0);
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
