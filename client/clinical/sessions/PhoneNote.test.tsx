import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import { PhoneNote } from './PhoneNote';

withCleanPlatform();

function phoneEditor(more: Record<string, Response | ((call: { body: unknown }) => Response)> = {}) {
  const service = installFakeService({
    ...sessionScript('licensed'),
    'GET /patients/4': json({ id: 4, client_id: 'C-4', display_name: 'Robin Okoye', client_type: 'individual' }),
    'GET /patients/4/relationships': json({ relationships: [] }),
    'GET /smart-phrases': json([]),
    'POST /ai/risk-scan': json({ risks: [] }),
    ...more,
  });
  renderInSessions(<PhoneNote patientId={4} sessionId={null} />);
  return service;
}

const typeInto = (field: HTMLTextAreaElement, text: string) => {
  fireEvent.change(field, { target: { value: text } });
  field.setSelectionRange(text.length, text.length);
};

describe('the phone editor’s section aids', () => {
  it('inserts a resource picked from "/resource" and a query', async () => {
    phoneEditor();
    const subjective = (await screen.findByTestId('section-SOAP-subjective')) as HTMLTextAreaElement;
    typeInto(subjective, 'Gave the client a number for nights. /resource crisis text');
    const picker = await screen.findByTestId('phrase-picker');
    expect(picker).toHaveTextContent('Crisis Text Line (text HOME to 741741)');
    fireEvent.keyDown(subjective, { key: 'Enter' });
    await waitFor(() =>
      expect(subjective.value).toBe(
        'Gave the client a number for nights. Resource shared: Crisis Text Line (text HOME to 741741) (Crisis Text Line), https://www.crisistextline.org/ ',
      ),
    );
    expect(screen.queryByTestId('phrase-picker')).toBeNull();
  });

  it('shows a completion after a pause and takes it on a tap', async () => {
    const service = phoneEditor({ 'POST /ai/autocomplete': json({ suggestion: ' and slept six hours.' }) });
    const subjective = (await screen.findByTestId('section-SOAP-subjective')) as HTMLTextAreaElement;
    typeInto(subjective, 'Client reports calmer mornings');
    const ghost = await screen.findByTestId('ghost-text', undefined, { timeout: 2000 });
    expect(ghost).toHaveTextContent('and slept six hours.');
    expect(service.calls.find((call) => call.path === '/ai/autocomplete')?.body).toEqual({
      textBefore: 'Client reports calmer mornings',
      fieldLabel: 'S, Subjective',
    });
    fireEvent.click(ghost);
    await waitFor(() => expect(subjective.value).toBe('Client reports calmer mornings and slept six hours.'));
  });

  it('counts the words of the note and offers dictation', async () => {
    phoneEditor();
    const subjective = (await screen.findByTestId('section-SOAP-subjective')) as HTMLTextAreaElement;
    typeInto(subjective, 'Slept five hours most nights.');
    expect(await screen.findByText(/5 words across SOAP fields/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Dictate' }));
    expect(await screen.findByRole('button', { name: 'Start recording' })).toBeInTheDocument();
  });
});

describe('a saved note in a format the phone does not start notes in', () => {
  it('opens in its own format and saves back as that format', async () => {
    const service = installFakeService({
      ...sessionScript('licensed'),
      'GET /patients/4': json({ id: 4, client_id: 'C-4', display_name: 'Robin Okoye', client_type: 'individual' }),
      'GET /patients/4/relationships': json({ relationships: [] }),
      'GET /smart-phrases': json([]),
      'POST /ai/risk-scan': json({ risks: [] }),
      'GET /patients/4/sessions/55': json({
        id: 55,
        session_date: '2026-03-02',
        note_format: 'GIRP',
        subjective: 'Goal 2: fewer panic episodes',
        objective: 'Interoceptive exposure',
        assessment: 'Tolerated two trials',
        plan: 'Repeat daily',
      }),
      'PUT /patients/4/sessions/55': json({ id: 55, session_date: '2026-03-02', note_format: 'GIRP' }),
    });
    renderInSessions(<PhoneNote patientId={4} sessionId={55} />);
    expect(await screen.findByTestId('section-GIRP-goals')).toHaveValue('Goal 2: fewer panic episodes');
    expect(screen.getByRole('radio', { name: 'GIRP' })).toBeChecked();
    fireEvent.click(screen.getByRole('button', { name: 'Save Draft' }));
    await waitFor(() => expect(service.callsTo('PUT', '/patients/4/sessions/55')).toHaveLength(1));
    expect(service.callsTo('PUT', '/patients/4/sessions/55')[0]?.body).toMatchObject({
      note_format: 'GIRP',
      subjective: 'Goal 2: fewer panic episodes',
    });
  });
});
