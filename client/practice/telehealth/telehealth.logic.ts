import { translate } from '../../core/i18n';
import type { GuestInvite } from './api';

export function inviteMessage(invite: GuestInvite): string {
  const status = invite.sms?.status;
  if (status === 'sent') return translate('Video link texted to the client.');
  if (status === 'queued') return translate('Video link queued to text to the client.');
  if (invite.sms?.reason === 'no_sms_consent') return translate('The client has not consented to texts. Share this link another way.');
  if (invite.sms?.reason === 'missing_phone') return translate('No mobile number on file. Share this link another way.');
  return translate('Video link ready. Share it with the client.');
}
