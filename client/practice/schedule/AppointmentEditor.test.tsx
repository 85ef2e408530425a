import { fireEvent, screen } from '@testing-library/react';

import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderInSessions } from '../../core/testing/render';
import { AppointmentEditor } from './AppointmentEditor';
import type { Appointment } from './types';

const booked = {
  id: 4,
  patient_id: 7,
  display_name: 'Maya Brooks',
  appointment_type: 'individual',
  scheduled_start: '2030-05-06T16:00:00Z',
  duration_minutes: 50,
  status: 'scheduled',
  meet_url: 'https://meet.example.org/abc-defg-hij',
} as Appointment;

function renderEditor() {
  const noop = () => {};
  renderInSessions(
    <AppointmentEditor
      target={{ appointment: booked }}
      clients={[{ id: 7, name: 'Maya Brooks' } as never]}
      profile={null}
      dialogs={{ confirm: vi.fn(), prompt: vi.fn(), dialogs: null } as never}
      onClose={noop}
      onSaved={noop}
      onChanged={noop}
    />,
  );
}

afterEach(() => vi.unstubAllGlobals());

describe('copying the video link', () => {
  it.each([
    ['the page may write the clipboard', true, 'Copied!'],
    ['the clipboard refuses', false, 'Could not copy the link to clipboard.'],
  ])('says what happened when %s', async (_case, allowed, sentence) => {
    const writeText = vi.fn(async () => {
      if (!allowed) throw new DOMException('Write permission denied.', 'NotAllowedError');
    });
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    renderEditor();
    fireEvent.click(await screen.findByRole('button', { name: 'Copy' }));
    expect(await screen.findByText(sentence)).toBeInTheDocument();
    expect(writeText).toHaveBeenCalledWith(booked.meet_url);
  });
});
