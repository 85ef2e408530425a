import { Alert, Button, Group, Modal, Stack, Text, Textarea, TextInput } from '@mantine/core';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { assessmentKeys, createCheckin, DEFAULT_CHECKIN_MESSAGE, sendCheckinByPreference } from './api';

interface Props {
  opened: boolean;
  onClose: () => void;
  patient: { id: number; phone?: unknown };
  /** The small-screen chart sends the standard message by the client's preferred channel. */
  byPreference?: boolean;
}

/** "Send Check-in": a one-question mood link, texted when the client has a phone on file. */
export function CheckinDialog({ opened, onClose, patient, byPreference = false }: Props) {
  const queryClient = useQueryClient();
  const [message, setMessage] = useState('');
  const [copyError, setCopyError] = useState<string | null>(null);
  const hasPhone = typeof patient.phone === 'string' && patient.phone.trim() !== '';
  const send = useMutation({
    mutationFn: () =>
      byPreference
        ? sendCheckinByPreference(patient.id)
        : createCheckin({ patient_id: patient.id, message: message.trim() || DEFAULT_CHECKIN_MESSAGE, send_now: hasPhone }),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: assessmentKeys.checkins(patient.id) }),
  });
  const close = () => {
    send.reset();
    setMessage('');
    onClose();
  };
  return (
    <Modal opened={opened} onClose={close} title={translate('Send Check-in')}>
      <Stack>
        {byPreference ? (
          <Text size="sm" c="dimmed">
            {translate('The standard check-in goes by the client’s preferred contact method.')}
          </Text>
        ) : (
          <Textarea
            label={translate('Message (optional)')}
            placeholder={translate(DEFAULT_CHECKIN_MESSAGE)}
            maxLength={300}
            autosize
            minRows={2}
            value={message}
            onChange={(event) => setMessage(event.currentTarget.value)}
          />
        )}
        {send.error && <Alert color="red">{send.error.message || translate('Failed to send')}</Alert>}
        {send.data && (
          <Alert color={send.data.sent ? 'teal' : 'blue'}>
            <Text size="sm">
              {send.data.sent
                ? send.data.sent_via === 'email'
                  ? translate('Sent by email')
                  : translate('Sent by SMS')
                : (send.data.delivery_error ?? translate('Share this link with the client:'))}
            </Text>
            <Group mt="xs" gap="xs" wrap="nowrap">
              <TextInput readOnly value={send.data.url} style={{ flex: 1 }} aria-label={translate('Link')} />
              <Button
                variant="default"
                onClick={() =>
                  void copyText(send.data.url).then((ok) => setCopyError(ok ? null : translate('Could not copy the link to clipboard.')))
                }
              >
                {translate('Copy')}
              </Button>
            </Group>
          </Alert>
        )}
        {copyError && <Alert color="red">{copyError}</Alert>}
        <Group justify="flex-end">
          <Button onClick={() => send.mutate()} loading={send.isPending} disabled={!!send.data}>
            {translate('Send Check-in')}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
