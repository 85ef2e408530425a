import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { PatientRecord } from '../../clinical/patients';
import { empty, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import ChartMemoryPanel from './ChartMemoryPanel';

withCleanPlatform();

const PATIENT = { id: 7, client_id: 'C-007', display_name: 'Maya Chen' } as unknown as PatientRecord;
const ROW = {
  memory_md: '- Practising interoceptive exposure.',
  last_dreamed_at: '2026-03-03T04:00:00Z',
  updated_at: '2026-03-03T04:00:00Z',
};

function open(more: Parameters<typeof signedInAs>[1]) {
  const service = signedInAs('licensed', more);
  renderInSessions(<ChartMemoryPanel patient={PATIENT} sessions={[]} />, '/patients/7');
  return service;
}

describe('what Nuvo remembers, in the chart', () => {
  it.each([
    {
      state: 'memory is off',
      answer: { enabled: false, memory: ROW, needs_dream: false },
      shown: 'Memory is turned off. Enable “What Nuvo remembers” in Settings to use it.',
    },
    {
      state: 'nothing is built yet',
      answer: { enabled: true, memory: null, needs_dream: true },
      shown:
        'Nuvo hasn’t built a memory for this client yet. Generate one from their chart — Nuvo will also keep it fresh automatically each night.',
    },
    {
      state: 'the memory holds only blank space',
      answer: { enabled: true, memory: { ...ROW, memory_md: '  \n' }, needs_dream: false },
      shown:
        'Nuvo hasn’t built a memory for this client yet. Generate one from their chart — Nuvo will also keep it fresh automatically each night.',
    },
  ])('says so when $state', async ({ answer, shown }) => {
    open({ 'GET /memory/patient/7': json(answer) });
    expect(await screen.findByText(shown)).toBeInTheDocument();
    expect(screen.queryByText('Practising interoceptive exposure.')).toBeNull();
  });

  it('says why the memory could not be read, and reads it again on request', async () => {
    let resting = true;
    open({
      'GET /memory/patient/7': () => (resting ? json({ error: 'Memory is resting.' }, 503) : json({ enabled: true, memory: ROW })),
    });
    expect(await screen.findByRole('alert')).toHaveTextContent('Memory is resting.');
    resting = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('Practising interoceptive exposure.')).toBeInTheDocument();
  });

  it('links the off note to the memory switch in Settings', async () => {
    open({ 'GET /memory/patient/7': json({ enabled: false, memory: null }) });
    expect(await screen.findByRole('link', { name: 'Open Settings' })).toHaveAttribute('href', '/settings?section=Nuvo');
  });

  it('generates a first memory, and keeps the empty note with a sentence when that fails', async () => {
    const service = open({
      'GET /memory/patient/7': [json({ enabled: true, memory: null }), json({ enabled: true, memory: ROW })],
      'POST /memory/patient/7/refresh': [empty(500), json({ memory: ROW })],
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Generate memory' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not refresh memory.');
    expect(screen.getByText(/hasn’t built a memory/)).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Generate memory' }));
    expect(await screen.findByText('Practising interoceptive exposure.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/memory/patient/7/refresh')).toHaveLength(2);
  });

  it('saves an edit to this client’s memory, and keeps the text when a refresh fails', async () => {
    const edited = '- Practising exposure; subway rides now tolerable.';
    const service = open({
      'GET /memory/patient/7': [json({ enabled: true, memory: ROW }), json({ enabled: true, memory: { ...ROW, memory_md: edited } })],
      'PUT /memory/patient/7': json({ memory: { ...ROW, memory_md: edited } }),
      'POST /memory/patient/7/refresh': json({ error: 'The chart is being imported; try again shortly.' }, 409),
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Edit' }));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: edited } });
    fireEvent.click(screen.getByRole('button', { name: 'Save memory' }));
    expect(await screen.findByText('Practising exposure; subway rides now tolerable.')).toBeInTheDocument();
    expect(service.callsTo('PUT', '/memory/patient/7')[0]!.body).toEqual({ memory_md: edited });

    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('The chart is being imported; try again shortly.');
    expect(screen.getByText('Practising exposure; subway rides now tolerable.')).toBeInTheDocument();
  });
});
