import { fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { empty, installFakeService, json, resetPlatform } from '../testing/fakeService';
import { renderPage } from '../testing/render';

const DOCS = [
  { kind: 'terms', version: 'v3', title: 'Terms of Service' },
  { kind: 'privacy', version: 'v2', title: 'Privacy Policy' },
  { kind: 'baa', version: 'v1', title: 'Business Associate Agreement' },
];
const LENA = { id: 1, email: 'l@x', full_name: 'Lena Ortiz', credential_type: 'licensed' };

function service(legal: Response | (() => Promise<Response>), accept: Response[] = [json({ ok: true })]) {
  return installFakeService({
    'GET /auth/me': json(LENA),
    'GET /auth/admin-me': empty(401),
    'GET /client-auth/me': empty(401),
    'POST /client-auth/refresh': empty(401),
    'GET /patients/alerts': json({ alerts: [] }),
    'GET /legal/current': legal,
    'POST /legal/accept': accept,
  });
}

beforeEach(() => resetPlatform());
afterEach(() => resetPlatform());

describe('legal acceptance gate', () => {
  it('shows only the needed documents and accepts them in order once all are ticked', async () => {
    const fake = service(json({ documents: DOCS, needs: ['baa', 'terms'] }));
    renderPage('/dashboard');
    expect(await screen.findByText('Before you continue')).toBeInTheDocument();
    expect(screen.queryByRole('checkbox', { name: 'Privacy Policy' })).toBeNull();
    expect(screen.getByTestId('legal-counter')).toHaveTextContent('0 of 2 agreed');
    const accept = screen.getByRole('button', { name: 'Accept and continue' });
    expect(accept).toBeDisabled();

    fireEvent.click(screen.getByRole('checkbox', { name: 'Business Associate Agreement' }));
    expect(screen.getByTestId('legal-counter')).toHaveTextContent('1 of 2 agreed');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Terms of Service' }));
    fireEvent.click(accept);

    await waitFor(() => expect(screen.queryByText('Before you continue')).toBeNull());
    expect(fake.callsTo('POST', '/legal/accept').map((c) => c.body)).toEqual([
      { doc_kind: 'terms', doc_version: 'v3' },
      { doc_kind: 'baa', doc_version: 'v1' },
    ]);
  });

  it.each([
    ['the service error', json({ error: 'Your account is locked.' }, 423), 'Your account is locked.'],
    ['the fallback naming the document', empty(500), 'Could not record acceptance for Privacy Policy.'],
  ])('a refusal stops with %s and keeps the ticks', async (_name, refusal, message) => {
    const fake = service(json({ documents: DOCS, needs: ['terms', 'privacy', 'baa'] }), [json({ ok: true }), refusal]);
    renderPage('/dashboard');
    for (const doc of DOCS) fireEvent.click(await screen.findByRole('checkbox', { name: doc.title }));
    fireEvent.click(screen.getByRole('button', { name: 'Accept and continue' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(fake.callsTo('POST', '/legal/accept')).toHaveLength(2);
    expect(screen.getByTestId('legal-counter')).toHaveTextContent('3 of 3 agreed');
  });

  it('one document reads "1 document to review"', async () => {
    service(json({ documents: DOCS, needs: ['privacy'] }));
    renderPage('/dashboard');
    expect(await screen.findByTestId('legal-counter')).toHaveTextContent('1 document to review');
  });

  it.each([
    ['nothing is needed', json({ documents: DOCS, needs: [] })],
    ['the load fails', empty(500)],
    ['the answer is not what it should be', json({ documents: 'x' })],
  ])('shows nothing when %s', async (_name, answer) => {
    const fake = service(answer);
    renderPage('/dashboard');
    await screen.findByTestId('signed-in-name');
    await waitFor(() => expect(fake.callsTo('GET', '/legal/current')).toHaveLength(1));
    expect(screen.queryByText('Before you continue')).toBeNull();
  });
});
