import { Alert, Button, Group, Modal, Stack, Text, Textarea, TextInput, Timeline } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import type { LockState } from './note.logic';
import type { Amendment, SessionRecord } from './types';

/** The header of a note that is locked, awaiting co-signature, or returned for changes. */
export function LockBanner({ state, record, onAmend }: { state: LockState; record: SessionRecord | null; onAmend: () => void }) {
  if (!record) return null;
  if (state === 'pending') {
    return (
      <Alert
        color="yellow"
        variant="light"
        title={translate('Awaiting co-sign from {name}', { name: record.pending_cosigner_name || translate('your supervisor') })}
        data-testid="lock-banner"
      >
        <Text size="sm">{translate('This note is locked while it awaits co-signature.')}</Text>
        <Text size="sm" c="dimmed">
          {translate('You can add an amendment after it is co-signed, or edit it if your supervisor returns it for changes.')}
        </Text>
      </Alert>
    );
  }
  if (state === 'returned') {
    return (
      <Alert color="orange" variant="light" title={translate('Changes requested')} data-testid="lock-banner">
        {record.cosign_note ? (
          <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
            <ServiceText>{record.cosign_note}</ServiceText>
          </Text>
        ) : (
          <Text size="sm">{translate('Your supervisor returned this note for changes before co-signature.')}</Text>
        )}
      </Alert>
    );
  }
  if (state !== 'signed' && state !== 'cosigned') return null;
  const when = formatInstant(state === 'cosigned' ? (record.cosigned_at ?? record.signed_at) : record.signed_at);
  return (
    <Alert color="teal" variant="light" title={translate('Note signed & locked')} data-testid="lock-banner">
      <Stack gap={6}>
        <Group justify="space-between" wrap="nowrap">
          <Text size="sm" fw={600}>
            {state === 'cosigned'
              ? translate('Co-signed by {name}', { name: record.cosigned_by_name || translate('your supervisor') })
              : translate('Signed')}{' '}
            · {when}
          </Text>
          <Button size="xs" variant="light" onClick={onAmend}>
            {translate('Add amendment')}
          </Button>
        </Group>
        <Text size="sm" c="dimmed">
          {translate('This note is part of the permanent record and is read-only. To change it, use Add amendment.')}
        </Text>
      </Stack>
    </Alert>
  );
}

export function AmendmentList({ amendments }: { amendments: readonly Amendment[] }) {
  if (!amendments.length) return null;
  return (
    <Stack gap="xs" data-testid="amendments">
      <Text fw={600}>{translate('Amendments')}</Text>
      <Timeline bulletSize={14} lineWidth={2}>
        {amendments.map((amendment) => (
          <Timeline.Item
            key={amendment.id}
            title={
              <Text size="sm" fw={600}>
                <ServiceText>{amendment.author_name || translate('Clinician')}</ServiceText> · {formatInstant(amendment.created_at)}
              </Text>
            }
          >
            {amendment.reason && (
              <Text size="xs" c="dimmed">
                {translate('Reason')}: <ServiceText>{amendment.reason}</ServiceText>
              </Text>
            )}
            <Text size="sm" style={{ whiteSpace: 'pre-wrap', unicodeBidi: 'plaintext' }}>
              {amendment.amendment_text}
            </Text>
          </Timeline.Item>
        ))}
      </Timeline>
    </Stack>
  );
}

export function AmendmentDialog({
  opened,
  onClose,
  onSubmit,
}: {
  opened: boolean;
  onClose: () => void;
  onSubmit: (body: { amendment_text: string; reason: string }) => Promise<void>;
}) {
  const [text, setText] = useState('');
  const [reason, setReason] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const close = () => {
    setError(null);
    onClose();
  };
  const submit = async () => {
    if (!text.trim()) {
      setError(translate('Amendment text is required.'));
      return;
    }
    setBusy(true);
    try {
      await onSubmit({ amendment_text: text, reason });
      setText('');
      setReason('');
      close();
    } catch (e) {
      setError(e instanceof Error ? e.message : translate('Could not add amendment'));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal opened={opened} onClose={close} title={translate('Add amendment')} size="lg">
      <Stack>
        <Text size="sm" c="dimmed">
          {translate('The original signed note is preserved. This adds a dated, attributed addendum to the record.')}
        </Text>
        <Textarea
          label={translate('Amendment')}
          autosize
          minRows={4}
          value={text}
          onChange={(e) => setText(e.currentTarget.value)}
          data-testid="amendment-text"
        />
        <TextInput label={translate('Reason (optional)')} value={reason} onChange={(e) => setReason(e.currentTarget.value)} />
        {error && (
          <Alert color="red" variant="light" role="alert">
            {error}
          </Alert>
        )}
        <Group justify="flex-end">
          <Button variant="default" onClick={close}>
            {translate('Cancel')}
          </Button>
          <Button onClick={() => void submit()} loading={busy}>
            {translate('Add amendment')}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
