import { Alert, Stack } from '@mantine/core';
import { useEffect, useState } from 'react';
import { onSessionNotRemembered, sessionNotRemembered } from '../api/tokens';
import { translate } from '../i18n';
import { entriesSetAside, onEntrySetAside } from '../lib/clinicalStorage';

/**
 * What the desktop window says once per run about what it keeps on this computer: that a session
 * with no keyring to keep it in lives in memory only (never in a file in the clear), so a restart
 * signs out; and that local drafts this computer's key could not open were set aside, not lost.
 */
export function SessionMemoryNotice() {
  const [notRemembered, setNotRemembered] = useState(sessionNotRemembered);
  const [setAside, setSetAside] = useState(() => entriesSetAside().length > 0);
  const [dismissed, setDismissed] = useState(false);
  useEffect(() => onSessionNotRemembered(() => setNotRemembered(true)), []);
  useEffect(() => onEntrySetAside(() => setSetAside(true)), []);
  if ((!notRemembered && !setAside) || dismissed) return null;
  return (
    <Alert
      role="status"
      color="yellow"
      variant="light"
      withCloseButton
      closeButtonLabel={translate('Close')}
      onClose={() => setDismissed(true)}
      style={{ position: 'fixed', top: 16, left: '50%', transform: 'translateX(-50%)', width: 440, zIndex: 300 }}
    >
      <Stack gap={4}>
        {notRemembered && <span>{translate('This computer has no keyring, so Nuvo will not remember your sign-in after it closes.')}</span>}
        {setAside && <span>{translate('Some drafts on this computer could not be opened and were set aside, not deleted.')}</span>}
      </Stack>
    </Alert>
  );
}
