import { Alert } from '@mantine/core';
import { useEffect, useState } from 'react';
import { onSessionNotRemembered, sessionNotRemembered } from '../api/tokens';
import { translate } from '../i18n';

/**
 * Said once per run when the desktop window has a session to keep but no keyring to keep it in:
 * the session then lives in memory only (never in a file in the clear), so a restart signs out.
 */
export function SessionMemoryNotice() {
  const [shown, setShown] = useState(sessionNotRemembered);
  const [dismissed, setDismissed] = useState(false);
  useEffect(() => onSessionNotRemembered(() => setShown(true)), []);
  if (!shown || dismissed) return null;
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
      {translate('This computer has no keyring, so Nuvo will not remember your sign-in after it closes.')}
    </Alert>
  );
}
