import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json } from '../../core/testing/fakeService';
import { renderPage } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';

const CLIENT = json({ id: 7, email: 'casey@example.test', full_name: 'Casey Client' });
const asClient = (more: NonNullable<Parameters<typeof signedInAs>[1]>) => signedInAs(null, { 'GET /client-auth/me': CLIENT, ...more });

const checkin = (fields: Record<string, unknown>) => ({
  token: '1',
  template_type: 'phq-9',
  name: 'PHQ-9',
  member_label: null,
  created_at: '2026-11-01T10:00:00Z',
  expires_at: '2099-01-01T00:00:00Z',
  completed_at: null,
  expired: false,
  total_score: null,
  severity_level: null,
  ...fields,
});

const LIST = json({
  assessments: [
    checkin({ token: '9', template_type: 'gad-7', name: 'GAD-7' }),
    checkin({ token: '5', completed_at: '2026-11-20T10:00:00Z', total_score: 8, severity_level: 'Mild' }),
    checkin({ token: '4', template_type: 'gad-7', name: 'GAD-7', expired: true, expires_at: '2026-10-01T00:00:00Z' }),
  ],
  trends: [
    {
      template_type: 'phq-9',
      name: 'PHQ-9',
      higher_is_better: false,
      points: [
        { date: '2026-08-01', score: 16 },
        { date: '2026-11-20', score: 8 },
      ],
    },
    { template_type: 'self-care-quick', name: 'Self-Care Quick', higher_is_better: true, points: [{ date: '2026-11-01', score: 60 }] },
  ],
});

const GAD = json({
  token: '9',
  template_type: 'gad-7',
  name: 'GAD-7',
  instructions: 'Over the last 2 weeks, how often have you been bothered by the following?',
  member_label: null,
  expires_at: '2099-01-01T00:00:00Z',
  options: [
    { value: 0, label: 'Not at all' },
    { value: 1, label: 'Several days' },
  ],
  questions: [
    { id: 'gad7_1', text: 'Feeling nervous', section: 'Worry' },
    { id: 'gad7_2', text: 'Not being able to stop worrying' },
  ],
});

function answerAll(value: string) {
  for (const item of screen.getAllByTestId('instrument-item')) fireEvent.click(within(item).getByLabelText(value));
}

describe('the portal check-ins page', () => {
  it('lists open check-ins first, then how scores moved and what was answered or missed', async () => {
    asClient({ 'GET /client-portal/assessments': LIST });
    renderPage('/client/assessments');
    const open = await screen.findAllByTestId('open-checkin');
    expect(open).toHaveLength(1);
    expect(within(open[0] as HTMLElement).getByRole('link', { name: 'Start' })).toHaveAttribute('href', '/client/assessments?token=9');
    const trends = screen.getAllByTestId('instrument-trend');
    expect(trends[0]).toHaveTextContent('down 8 points since you started');
    // One score is not a trend.
    expect(trends[1]).not.toHaveTextContent('since you started');
    expect(trends[1]).toHaveTextContent('60%');
    const past = screen.getAllByTestId('past-checkin');
    expect(past[0]).toHaveTextContent('Mild');
    expect(past[1]).toHaveTextContent('Expired');
  });

  it.each([
    ['nothing sent yet', json({ assessments: [], trends: [] }), 'Nothing to answer right now.'],
    ['the service refusing', json({ error: 'Check-in unavailable' }, 503), 'Check-in unavailable'],
    ['the service unreachable', new Error('offline'), 'Check-in unavailable'],
  ])('with %s says so', async (_case, answer, text) => {
    asClient({ 'GET /client-portal/assessments': answer });
    renderPage('/client/assessments');
    expect(await screen.findByText(text, { exact: false })).toBeInTheDocument();
    expect(screen.queryAllByTestId('open-checkin')).toHaveLength(0);
  });

  it('keeps Submit off until every question is answered, then shows the result, the crisis block and the list', async () => {
    const service = asClient({
      'GET /client-portal/assessments': LIST,
      'GET /client-portal/assessments/9': GAD,
      'POST /client-portal/assessments/9': json({ total_score: 2, severity_level: 'Minimal', show_crisis_resources: true }),
    });
    renderPage('/client/assessments?token=9');
    expect(await screen.findByText('Worry')).toBeInTheDocument();
    const submit = screen.getByRole('button', { name: 'Submit' });
    expect(submit).toBeDisabled();
    fireEvent.click(within(screen.getAllByTestId('instrument-item')[0] as HTMLElement).getByLabelText('Several days'));
    expect(submit).toBeDisabled();
    answerAll('Several days');
    expect(submit).toBeEnabled();
    fireEvent.click(submit);
    expect(await screen.findByTestId('checkin-result')).toHaveTextContent('Score: 2');
    expect(screen.getByTestId('crisis-resources')).toBeInTheDocument();
    expect(screen.getByTestId('location')).toHaveTextContent(/^\/client\/assessments$/);
    expect(await screen.findAllByTestId('past-checkin')).not.toHaveLength(0);
    expect(service.callsTo('POST', '/client-portal/assessments/9')[0]?.body).toEqual({
      responses: [
        { questionId: 'gad7_1', value: 1 },
        { questionId: 'gad7_2', value: 1 },
      ],
    });
  });

  it('keeps the answers on screen when saving fails, with the sentence why', async () => {
    asClient({
      'GET /client-portal/assessments/9': GAD,
      'POST /client-portal/assessments/9': new Error('offline'),
    });
    renderPage('/client/assessments?token=9');
    await screen.findByText('Worry');
    answerAll('Not at all');
    fireEvent.click(screen.getByRole('button', { name: 'Submit' }));
    expect(await screen.findByText('Could not save your check-in.')).toBeInTheDocument();
    expect(screen.getAllByLabelText('Not at all').every((radio) => (radio as HTMLInputElement).checked)).toBe(true);
  });

  it('refuses a check-in that cannot be answered with the service’s sentence and a way back', async () => {
    asClient({ 'GET /client-portal/assessments/4': json({ error: 'This check-in has expired. Ask your clinician for a new one.' }, 410) });
    renderPage('/client/assessments?token=4');
    expect(await screen.findByTestId('checkin-refusal')).toHaveTextContent('This check-in has expired.');
    expect(screen.getByRole('link', { name: 'Back to check-ins' })).toHaveAttribute('href', '/client/assessments');
    expect(screen.queryByRole('button', { name: 'Submit' })).toBeNull();
  });

  it('puts a card on the home page for each check-in waiting, opening its questions', async () => {
    asClient({ 'GET /client-portal/assessments': LIST });
    renderPage('/client/home');
    const card = await screen.findByTestId('home-checkin-card');
    expect(card).toHaveTextContent('Check-in waiting: GAD-7');
    expect(within(card).getByRole('link', { name: 'Start check-in' })).toHaveAttribute('href', '/client/assessments?token=9');
  });
});
