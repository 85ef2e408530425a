import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderPage } from '../../core/testing/render';

withCleanPlatform();

const OPEN = json({ message: 'How was the week since we met?', expires_at: '2099-01-01T00:00:00.000Z' });

async function choose(score: number) {
  const choices = await screen.findAllByTestId('mood-choice');
  fireEvent.click(choices[score - 1] as HTMLElement);
}

describe('the public check-in page', () => {
  it.each([
    ['an expired link', json({ error: 'This link has expired. Ask your clinician for a new one.' }, 410), 'This check-in has expired'],
    ['a revoked link', json({ error: 'This link is no longer valid. Ask your clinician for a new one.' }, 404), 'Check-in unavailable'],
    ['a service that is down', new Error('offline'), 'Could not load your check-in. Please try again.'],
  ])('refuses %s with a sentence and no form', async (_case, answer, text) => {
    installFakeService({ 'GET /public/checkin/tok': answer });
    renderPage('/checkin/tok');
    expect(await screen.findByTestId('link-refusal')).toHaveTextContent(text);
    expect(screen.queryAllByTestId('mood-choice')).toHaveLength(0);
  });

  it('thanks a person again who opens an answered link', async () => {
    installFakeService({ 'GET /public/checkin/tok': json({ already_completed: true }) });
    renderPage('/checkin/tok');
    expect(await screen.findByText('Thank you')).toBeInTheDocument();
    expect(screen.queryAllByTestId('mood-choice')).toHaveLength(0);
  });

  it.each([
    [2, true],
    [3, false],
  ])('after a score of %i, the crisis numbers shown: %s', async (score, crisis) => {
    const service = installFakeService({ 'GET /public/checkin/tok': OPEN, 'POST /public/checkin/tok': json({ saved: true }) });
    renderPage('/checkin/tok');
    expect(await screen.findByText('How was the week since we met?')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Choose a number to send' })).toBeDisabled();
    await choose(score);
    fireEvent.click(screen.getByRole('button', { name: 'Send check-in' }));
    expect(await screen.findByText('Thank you')).toBeInTheDocument();
    expect(service.callsTo('POST', '/public/checkin/tok')[0]).toMatchObject({
      body: { mood_score: score, mood_notes: null },
      credentials: 'omit',
    });
    expect(screen.queryByTestId('crisis-resources') !== null).toBe(crisis);
  });

  it('keeps the score and note when the service refuses, and says why', async () => {
    installFakeService({
      'GET /public/checkin/tok': OPEN,
      'POST /public/checkin/tok': [json({ error: 'This check-in has already been answered.' }, 410)],
    });
    renderPage('/checkin/tok');
    await choose(7);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'Slept better this week' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send check-in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('This check-in has already been answered.');
    expect(screen.getByRole('textbox')).toHaveValue('Slept better this week');
    expect(screen.getByRole('radio', { name: '7 Steady' })).toHaveAttribute('aria-checked', 'true');
  });

  it('falls back to its own sentence when the refusal carries none', async () => {
    installFakeService({ 'GET /public/checkin/tok': OPEN, 'POST /public/checkin/tok': new Response('', { status: 500 }) });
    renderPage('/checkin/tok');
    await choose(5);
    fireEvent.click(screen.getByRole('button', { name: 'Send check-in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Submission failed');
  });
});
