import { Alert, Button, Card, Group, Modal, Stack, Text, Textarea, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { isStaffAccount } from '../../core/auth/roles';
import { CardSkeleton } from '../../core/home/HomeParts';
import { phrase, translate } from '../../core/i18n';
import { formatCalendarDate, isCalendarDate } from '../../core/lib/dates';
import { DialogFooter } from '../../core/ui/DialogFooter';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { CosignReview } from '../../clinical/sessions';
import { consoleKeys, fetchCosigns, returnNote, type PendingCosign } from './api';
import { failureText } from '../../core/api';

const sessionOf = (row: PendingCosign) => row.session_id ?? row.id ?? 0;

function ReturnDialog({ row, onClose, onReturned }: { row: PendingCosign; onClose: () => void; onReturned: () => void }) {
  const [note, setNote] = useState('');
  const [error, setError] = useState<string | null>(null);
  const send = useMutation({
    mutationFn: (text: string) => returnNote(sessionOf(row), text),
    onSuccess: onReturned,
    onError: (failure) => setError(failureText(failure, phrase('Could not request changes.'))),
  });
  const submit = () => {
    const text = note.trim();
    if (!text) {
      setError(translate('A return note is required.'));
      return;
    }
    setError(null);
    send.mutate(text);
  };
  return (
    <Modal opened onClose={onClose} title={translate('Request changes before co-signing')} centered>
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate('Tell the supervisee what needs to change. This returns the note to them.')}
        </Text>
        <Textarea
          label={translate('What needs to change')}
          value={note}
          onChange={(event) => setNote(event.currentTarget.value)}
          autosize
          minRows={3}
          maxLength={4000}
          data-autofocus
        />
        <DialogFooter error={error} onCancel={onClose}>
          <Button color="orange" onClick={submit} loading={send.isPending}>
            {translate('Request changes')}
          </Button>
        </DialogFooter>
      </Stack>
    </Modal>
  );
}

/**
 * Notes waiting for co-signature. The supervising clinician co-signs or returns them here; a staff
 * admin sees the same queue without the actions, which are clinical.
 */
export function SupervisionSection({ mobile }: { mobile: boolean }) {
  const { therapist } = useAuth();
  const staff = isStaffAccount(therapist);
  const queryClient = useQueryClient();
  const cosigns = useQuery({ queryKey: consoleKeys.cosigns, queryFn: fetchCosigns, retry: false });
  const [status, setStatus] = useState<{ ok: boolean; text: string } | null>(null);
  const [returning, setReturning] = useState<PendingCosign | null>(null);
  // Co-signing opens the note itself first: nobody co-signs what they have not read.
  const [reviewing, setReviewing] = useState<PendingCosign | null>(null);
  const reload = () => void queryClient.invalidateQueries({ queryKey: consoleKeys.cosigns });
  const rows = cosigns.data ?? [];

  return (
    <Card withBorder radius="lg" padding={mobile ? 'md' : 'lg'} component="section" aria-label={translate('Co-sign oversight')}>
      <Stack gap="md">
        <Stack gap={2}>
          <Title order={3} fz={17}>
            {translate('Co-sign oversight')}
          </Title>
          <Text size="sm" c="dimmed">
            {translate(
              'Pending notes routed through supervision links. Admin mode shows the queue without opening clinical chart surfaces.',
            )}
          </Text>
        </Stack>
        {status && (
          <Alert color={status.ok ? 'teal' : 'red'} role={status.ok ? 'status' : 'alert'} withCloseButton onClose={() => setStatus(null)}>
            {status.text}
          </Alert>
        )}
        {cosigns.isPending ? (
          <CardSkeleton lines={4} />
        ) : cosigns.isError ? (
          <LoadFailed
            message={failureText(cosigns.error, phrase('Could not load pending co-signs.'))}
            onRetry={() => void cosigns.refetch()}
          />
        ) : rows.length === 0 ? (
          <Text c="dimmed">{translate('No pending co-signs.')}</Text>
        ) : (
          <Stack gap={0}>
            {rows.map((row) => (
              <Group
                key={sessionOf(row)}
                justify="space-between"
                wrap={mobile ? 'wrap' : 'nowrap'}
                gap="sm"
                py="sm"
                style={{ borderTop: '1px solid var(--mantine-color-default-border)' }}
                data-testid="cosign-row"
              >
                <Stack gap={0} style={{ minWidth: 0, flex: 1 }}>
                  <Text fw={600} truncate>
                    <ServiceText>{row.display_name || row.client_id || translate('Client')}</ServiceText>
                  </Text>
                  <Text size="sm" c="dimmed">
                    <ServiceText>{row.clinician_name || translate('Supervisee')}</ServiceText>
                    {' · '}
                    {isCalendarDate(row.session_date) ? formatCalendarDate(row.session_date) : translate('No date')}
                  </Text>
                </Stack>
                {staff ? (
                  <Text size="sm" c="dimmed">
                    {row.cosigner_name
                      ? translate('Waiting for {name}', { name: row.cosigner_name })
                      : translate('Waiting for the supervising clinician')}
                  </Text>
                ) : (
                  <Group gap="xs" wrap="nowrap">
                    <Button size="xs" onClick={() => setReviewing(row)}>
                      {translate('Co-sign')}
                    </Button>
                    <Button size="xs" variant="default" onClick={() => setReturning(row)}>
                      {translate('Request changes')}
                    </Button>
                  </Group>
                )}
              </Group>
            ))}
          </Stack>
        )}
      </Stack>
      {reviewing && (
        <CosignReview
          row={{
            id: sessionOf(reviewing),
            display_name: reviewing.display_name || reviewing.client_id || translate('Client'),
            session_date: isCalendarDate(reviewing.session_date) ? reviewing.session_date : null,
            clinician_name: reviewing.clinician_name ?? null,
          }}
          onClose={() => setReviewing(null)}
          onDecided={(approved) => {
            setStatus({ ok: true, text: approved ? translate('Note co-signed.') : translate('Returned for changes.') });
            reload();
          }}
        />
      )}
      {returning && (
        <ReturnDialog
          row={returning}
          onClose={() => setReturning(null)}
          onReturned={() => {
            setReturning(null);
            setStatus({ ok: true, text: translate('Returned for changes.') });
            reload();
          }}
        />
      )}
    </Card>
  );
}
