import { pageNavigation } from '../api/navigation';
import { Alert, Anchor, Button, Checkbox, Group, Modal, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { translate } from '../i18n';
import { plainDirection } from '../lib/bidi';
import { isInAppPath } from '../lib/links';
import { ServiceText } from '../ui/ServiceText';
import { useMobileLayout } from '../routes/layout';
import { acceptDocuments, agreedCounter, type LegalDocument } from './legal';

function DocumentLabel({ doc }: { doc: LegalDocument }) {
  const title = doc.title || doc.kind;
  const url = typeof doc.url === 'string' && (/^https:\/\//.test(doc.url) || isInAppPath(doc.url)) ? doc.url : null;
  return (
    <Text size="sm">
      {translate('I agree to the')}{' '}
      {url ? (
        <Anchor href={url} target="_blank" rel="noopener noreferrer">
          <ServiceText>{title}</ServiceText>
        </Anchor>
      ) : (
        <Text span fw={600}>
          <ServiceText>{title}</ServiceText>
        </Text>
      )}{' '}
      <Text span c="dimmed" size="xs">
        (<ServiceText>{doc.version}</ServiceText>)
      </Text>
    </Text>
  );
}

/** The modal of the legal gate; loaded only for someone who has documents to accept. */
export function LegalGateModal({ documents, onDone }: { documents: LegalDocument[]; onDone(): void }) {
  const { logout } = useAuth();
  const mobile = useMobileLayout();
  const [agreed, setAgreed] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const keyOf = (doc: LegalDocument) => `${doc.kind}@${doc.version}`;
  const allAgreed = documents.every((doc) => agreed.has(keyOf(doc)));

  const toggle = (doc: LegalDocument, checked: boolean) =>
    setAgreed((current) => {
      const next = new Set(current);
      if (checked) next.add(keyOf(doc));
      else next.delete(keyOf(doc));
      return next;
    });

  const accept = async () => {
    setBusy(true);
    setError(null);
    try {
      await acceptDocuments(documents);
      onDone();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };

  const signOut = async () => {
    await logout();
    // A full load leaves nothing of the session's data in memory.
    pageNavigation.assign(mobile ? '/m/login' : '/login');
  };

  return (
    <Modal
      opened
      onClose={() => {}}
      withCloseButton={false}
      closeOnClickOutside={false}
      closeOnEscape={false}
      centered
      size="lg"
      radius="lg"
      title={
        <Text fw={700} fz="lg">
          {translate('Before you continue')}
        </Text>
      }
      overlayProps={{ backgroundOpacity: 0.7, blur: 3 }}
    >
      <Stack gap="md">
        <Text size="sm" c="var(--nuvo-soft-text)">
          {translate(
            'Please review and accept the following Nuvo documents. These are required before you can use Nuvo with real client information.',
          )}
        </Text>
        <Stack gap="sm">
          {documents.map((doc) => (
            <Checkbox
              key={keyOf(doc)}
              checked={agreed.has(keyOf(doc))}
              onChange={(event) => toggle(doc, event.currentTarget.checked)}
              label={<DocumentLabel doc={doc} />}
              aria-label={plainDirection(doc.title || doc.kind)}
            />
          ))}
        </Stack>
        {error && (
          <Alert color="red" variant="light" role="alert">
            {error}
          </Alert>
        )}
        <Group justify="space-between" wrap="nowrap">
          <Text size="sm" c="dimmed" data-testid="legal-counter">
            {agreedCounter(agreed.size, documents.length)}
          </Text>
          <Group gap="xs" wrap="nowrap">
            <Button variant="subtle" color="gray" onClick={() => void signOut()}>
              {translate('Sign out')}
            </Button>
            <Button disabled={!allAgreed} loading={busy} onClick={() => void accept()}>
              {translate('Accept and continue')}
            </Button>
          </Group>
        </Group>
      </Stack>
    </Modal>
  );
}

export default LegalGateModal;
