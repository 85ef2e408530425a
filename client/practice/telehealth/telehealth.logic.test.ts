import { describe, expect, it } from 'vitest';
import { inviteMessage } from './telehealth.logic';

describe('video link message', () => {
  it.each([
    [{ sms: { status: 'sent' } }, 'Video link texted to the client.'],
    [{ sms: { status: 'queued' } }, 'Video link queued to text to the client.'],
    [{ sms: { status: 'skipped', reason: 'no_sms_consent' } }, 'The client has not consented to texts. Share this link another way.'],
    [{ sms: { reason: 'missing_phone' } }, 'No mobile number on file. Share this link another way.'],
    [{}, 'Video link ready. Share it with the client.'],
  ])('%j → %s', (invite, message) => {
    expect(inviteMessage(invite)).toBe(message);
  });
});
