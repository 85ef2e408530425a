import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { enterDesktopHost, installFakeService, json, withCleanPlatform } from '../../testing/fakeService';
import { renderInSessions } from '../../testing/render';
import { sessionScript, THERAPISTS } from '../../testing/session';
import { AssistantCard } from './AssistantCard';
import { DemoPatientCard } from './DemoPatientCard';
import { OutreachCard } from './OutreachCard';

withCleanPlatform();

const LENA = { ...THERAPISTS.licensed, first_name: 'Lena', assistant_tone: 'plain and brief', assistant_verbosity: 'concise' };

function held<T>() {
  let release!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (release = resolve));
  return { promise, release };
}

describe('assistant card', () => {
  it('starts from the saved settings, sends every field, and keeps them when the save fails', async () => {
    const answer = held<Response>();
    const service = installFakeService({
      ...sessionScript(LENA),
      'GET /settings': json({ assistant_tone: 'warm, direct', assistant_orientation: 'cbt', auto_mbc_enabled: false }),
      'PUT /auth/me': [() => answer.promise, json({ error: 'Choose an orientation from the list.' }, 400), json('oops', 500)],
    });
    renderInSessions(<AssistantCard />);
    const tone = await screen.findByRole('textbox', { name: /Tone/ });
    expect(tone).toHaveValue('warm, direct');
    expect(screen.getByRole('switch', { name: /Automatic measurement-based care/ })).not.toBeChecked();
    fireEvent.click(screen.getByRole('switch', { name: /Auto-send overdue assessments/ }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Assessments' }));

    fireEvent.click(screen.getByRole('button', { name: 'Save Assistant Settings' }));
    expect(await screen.findByRole('button', { name: 'Saving...' })).toBeDisabled();
    answer.release(json({ therapist: LENA }));
    expect(await screen.findByRole('status')).toHaveTextContent('Saved!');
    expect(service.callsTo('PUT', '/auth/me')[0]?.body).toEqual({
      assistant_tone: 'warm, direct',
      assistant_orientation: 'cbt',
      // Not in the settings answer: taken from the clinician record.
      assistant_verbosity: 'concise',
      assistant_memory: '',
      note_protection_mode: 'off',
      assistant_permissions: ['history', 'patient_context', 'session_context', 'documents', 'assessments'],
      auto_send_overdue: true,
      auto_mbc_enabled: false,
    });

    fireEvent.change(tone, { target: { value: 'gentle' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Assistant Settings' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Choose an orientation from the list.');
    fireEvent.click(screen.getByRole('button', { name: 'Save Assistant Settings' }));
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('Failed to save assistant preferences'));
    expect(tone).toHaveValue('gentle');
  });

  it('falls back to the clinician record when the settings cannot be read, and then saves only what was changed', async () => {
    const service = installFakeService({
      ...sessionScript(LENA),
      'GET /settings': json({ error: 'down' }, 503),
      'PUT /auth/me': json({ therapist: LENA }),
    });
    renderInSessions(<AssistantCard />);
    expect(await screen.findByRole('textbox', { name: /Tone/ })).toHaveValue('plain and brief');
    expect(screen.getByRole('radio', { name: 'Concise' })).toBeChecked();

    // The standing instructions could not be read: saving must not replace them with an empty box.
    fireEvent.click(screen.getByRole('switch', { name: /Auto-send overdue assessments/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Save Assistant Settings' }));
    expect(await screen.findByRole('status')).toHaveTextContent('Saved!');
    expect(service.callsTo('PUT', '/auth/me')[0]?.body).toEqual({ auto_send_overdue: true });
  });

  it('loads learned preferences when first opened and forgets one at once, putting it back if refused', async () => {
    const service = installFakeService({
      ...sessionScript(LENA),
      'GET /settings': json({}),
      'GET /agent/preferences': [
        json({
          preferences: [
            { id: 1, preference: 'Says "client", never "patient".', learned_from: 'Edits to drafted notes' },
            { id: 2, preference: 'Keeps the plan to two sentences.' },
          ],
        }),
      ],
      'DELETE /agent/preferences/1': json({ error: 'The service is busy.' }, 503),
      'DELETE /agent/preferences/2': json({ ok: true }),
    });
    renderInSessions(<AssistantCard />);
    await screen.findByRole('textbox', { name: /Tone/ });
    expect(service.callsTo('GET', '/agent/preferences')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: /Learned preferences/ }));
    expect(await screen.findByText('2 learned')).toBeInTheDocument();

    // The rows come into view as the section opens; on a busy machine that can trail the count.
    const [first, second] = await screen.findAllByRole('button', { name: 'Forget this preference' });
    fireEvent.click(second!);
    await waitFor(() => expect(screen.queryByText('Keeps the plan to two sentences.')).toBeNull());
    expect(screen.getByText('1 learned')).toBeInTheDocument();
    fireEvent.click(first!);
    expect(await screen.findByRole('alert')).toHaveTextContent('The service is busy.');
    expect(screen.getByText('Says "client", never "patient".')).toBeInTheDocument();
  });

  it('says it learns by itself when nothing was learned yet', async () => {
    installFakeService({ ...sessionScript(LENA), 'GET /settings': json({}), 'GET /agent/preferences': json({ preferences: [] }) });
    renderInSessions(<AssistantCard />);
    fireEvent.click(await screen.findByRole('button', { name: /Learned preferences/ }));
    expect(await screen.findByText('Auto-learns')).toBeInTheDocument();
  });
});

const RULES = [
  { id: 1, rule_type: 'appointment_reminder', enabled: true, actions_7d: 3 },
  { id: 2, rule_type: 'stalled_case', enabled: false, actions_7d: 0 },
  { id: 3, rule_type: 'birthday_note', enabled: true, actions_7d: 1 },
];
const DRAFT = {
  id: 7,
  patient_name: 'Noor Haddad',
  outreach_type: 'missed_session_checkin',
  message_body: 'Hi Noor, I missed you today.',
  status: 'pending_approval',
  created_at: '2026-12-12T15:00:00Z',
};
const SENT = { ...DRAFT, id: 5, patient_name: 'Ben Kim', outreach_type: 'appointment_reminder', status: 'sent' };

describe('outreach card', () => {
  it('switches a rule at once and puts it back when the service refuses', async () => {
    const service = installFakeService({
      ...sessionScript(LENA),
      'GET /ai/outreach-rules': json(RULES),
      'GET /ai/outreach-log': json([]),
      'PUT /ai/outreach-rules/2': json({ error: 'Outreach rule not found.' }, 404),
    });
    renderInSessions(<OutreachCard />);
    const stalled = await screen.findByRole('switch', { name: 'Stalled Case Alerts' });
    expect(screen.getByText('3 actions this week')).toBeInTheDocument();
    // A type this version does not know shows under its own name.
    expect(screen.getByRole('switch', { name: 'birthday_note' })).toBeChecked();
    fireEvent.click(stalled);
    expect(await screen.findByRole('alert')).toHaveTextContent('Outreach rule not found.');
    await waitFor(() => expect(stalled).not.toBeChecked());
    expect(service.callsTo('PUT', '/ai/outreach-rules/2')[0]?.body).toEqual({ enabled: true });
    expect(screen.getByText('Nothing is waiting for your review.')).toBeInTheDocument();
  });

  it('sends an approved draft, then shows it under recent activity', async () => {
    const answer = held<Response>();
    const service = installFakeService({
      ...sessionScript(LENA),
      'GET /ai/outreach-rules': json(RULES),
      'GET /ai/outreach-log': [json([DRAFT, SENT]), json([{ ...DRAFT, status: 'sent' }, SENT])],
      'POST /ai/outreach-log/7/approve': () => answer.promise,
    });
    renderInSessions(<OutreachCard />);
    const noorCard = (await screen.findByText('Noor Haddad')).closest<HTMLElement>('.mantine-Card-root')!;
    expect(screen.getByText('Recent outreach activity (1)')).toBeInTheDocument();
    fireEvent.click(within(noorCard).getByRole('button', { name: 'Approve' }));
    expect(await within(noorCard).findByRole('button', { name: 'Sending...' })).toBeDisabled();
    answer.release(json({ ...DRAFT, status: 'sent' }));
    expect(await screen.findByText('Recent outreach activity (2)')).toBeInTheDocument();
    expect(service.callsTo('POST', '/ai/outreach-log/7/approve')[0]?.body).toEqual({ approved: true });
    expect(service.callsTo('GET', '/ai/outreach-rules').length).toBeGreaterThan(1);
    fireEvent.click(screen.getByRole('button', { name: 'Recent outreach activity (2)' }));
    const recent = screen.getByTestId('recent-outreach');
    expect(within(recent).getByText(/Noor Haddad · Missed Session Check-in/)).toBeInTheDocument();
    expect(within(recent).getAllByText('Sent')).toHaveLength(2);
  });

  it.each([
    {
      name: 'a draft already decided leaves the screen',
      refusal: json({ code: 'already_decided', error: 'This message was already dismissed.' }, 409),
      sentence: 'This message was already dismissed.',
      stale: true,
    },
    {
      name: 'a draft the service could not decide stays, with the reason',
      refusal: json({ error: 'The service is busy.' }, 503),
      sentence: 'The service is busy.',
      stale: false,
    },
  ])('$name', async ({ refusal, sentence, stale }) => {
    const RAVI = { ...DRAFT, id: 8, patient_name: 'Ravi Iyer' };
    const service = installFakeService({
      ...sessionScript(LENA),
      'GET /ai/outreach-rules': json(RULES),
      'GET /ai/outreach-log': [json([DRAFT, RAVI]), json([DRAFT, { ...RAVI, status: 'cancelled' }])],
      'POST /ai/outreach-log/8/approve': refusal,
    });
    renderInSessions(<OutreachCard />);
    const raviCard = (await screen.findByText('Ravi Iyer')).closest<HTMLElement>('.mantine-Card-root')!;
    fireEvent.click(within(raviCard).getByRole('button', { name: 'Dismiss' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(sentence);
    if (stale) {
      await waitFor(() => expect(screen.getAllByTestId('outreach-draft')).toHaveLength(1));
      expect(screen.getByText('Recent outreach activity (1)')).toBeInTheDocument();
    } else {
      expect(within(raviCard).getByRole('alert')).toHaveTextContent(sentence);
      expect(service.callsTo('GET', '/ai/outreach-log')).toHaveLength(1);
    }
  });

  const EMPTY_RULES = 'Outreach rules will appear here once configured. Nuvo automatically creates default rules for your account.';

  it('explains an empty rule list instead of showing nothing', async () => {
    installFakeService({ ...sessionScript(LENA), 'GET /ai/outreach-rules': json([]), 'GET /ai/outreach-log': json([]) });
    renderInSessions(<OutreachCard />);
    expect(await screen.findByText(EMPTY_RULES)).toBeInTheDocument();
  });

  it('says the rules could not be read instead of calling the list empty', async () => {
    installFakeService({
      ...sessionScript(LENA),
      'GET /ai/outreach-rules': json({ error: 'The service is busy.' }, 503),
      'GET /ai/outreach-log': json([]),
    });
    renderInSessions(<OutreachCard />);
    expect(await screen.findByRole('alert')).toHaveTextContent('The service is busy.');
    expect(screen.queryByText(EMPTY_RULES)).not.toBeInTheDocument();
  });
});

describe('demo patient card', () => {
  it('creates a client with the desktop session’s token and links to its chart and outcomes', async () => {
    enterDesktopHost();
    localStorage.setItem('nuvo_token', 'desk-token');
    const service = installFakeService({
      ...sessionScript(LENA),
      'POST /seed/demo-patient': json({ id: 42, display_name: 'Mei Tanaka', client_id: 'C-042' }, 201),
    });
    renderInSessions(<DemoPatientCard />);
    fireEvent.click(await screen.findByRole('button', { name: 'Generate Demo Patient' }));
    expect(await screen.findByText('Mei Tanaka was added to your clients.')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'View in Patients' })).toHaveAttribute('href', '/patients/42');
    expect(screen.getByRole('link', { name: 'View Outcomes' })).toHaveAttribute('href', '/outcomes?patient=42');
    expect(screen.getByRole('button', { name: 'Generate Another' })).toBeInTheDocument();
    expect(service.callsTo('POST', '/seed/demo-patient')[0]?.headers.get('authorization')).toBe('Bearer desk-token');
  });

  it.each([
    ['the service’s sentence', json({ error: 'Demo data is turned off.' }, 403), 'Error: Demo data is turned off.'],
    ['no sentence', json({}, 500), 'Something went wrong'],
    ['no network', new TypeError('Failed to fetch'), 'Something went wrong'],
  ])('shows %s when it fails, with a way to try again', async (_, failure, shown) => {
    installFakeService({
      ...sessionScript(LENA),
      'POST /seed/demo-patient': [failure, json({ id: 43, display_name: 'Owen Price' }, 201)],
    });
    renderInSessions(<DemoPatientCard />);
    fireEvent.click(await screen.findByRole('button', { name: 'Generate Demo Patient' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(shown);
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('Owen Price was added to your clients.')).toBeInTheDocument();
  });
});
