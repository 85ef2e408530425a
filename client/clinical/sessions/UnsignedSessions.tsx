import { Alert, Avatar, Badge, Button, Card, Checkbox, Container, Group, Loader, Paper, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { initials } from '../../core/frame/UserMenu';
import { formatCalendarDate } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { ServiceText } from '../../core/ui/ServiceText';
import { bulkSign, fetchCosigns, fetchUnsigned, sessionKeys } from './api';
import { formatLabel, isNoteFormat } from './note.logic';
import { bulkOutcome } from './unsigned.logic';
import { ChecklistDots, CosignBadge } from './TraineeChecklist';
import { useAuth } from '../../core/auth/AuthProvider';
import { isTrainee } from '../../core/auth/roles';
import type { UnsignedRow } from './types';
import { CosignReview, reviewDate } from './CosignReview';
import { signConfirmOptions } from './signConfirm';
import { refreshCurrentRisk } from '../risk';

const when = (row: UnsignedRow) => reviewDate(row);

function CosignQueue() {
  const cosigns = useQuery({ queryKey: sessionKeys.cosigns, queryFn: ({ signal }) => fetchCosigns(signal) });
  const [review, setReview] = useState<UnsignedRow | null>(null);
  const rows = cosigns.data?.pending ?? [];
  if (!rows.length) return null;
  return (
    <Card withBorder radius="md" padding="md" data-testid="cosign-queue">
      <Stack gap="xs">
        <Title order={3} size="h4">
          {translate('Awaiting your co-signature ({n})', { n: rows.length })}
        </Title>
        {rows.map((row) => (
          <Group key={row.id} justify="space-between" wrap="nowrap" data-testid="cosign-row">
            <div>
              <Text size="sm" fw={600}>
                <ServiceText>{row.display_name}</ServiceText> · {when(row)}
              </Text>
              <Text size="xs" c="dimmed">
                <ServiceText>{row.clinician_name}</ServiceText> · {formatLabel(String(row.note_format ?? ''))}
              </Text>
            </div>
            <Button size="xs" variant="light" onClick={() => setReview(row)}>
              {translate('Review')}
            </Button>
          </Group>
        ))}
      </Stack>
      {review && <CosignReview row={review} onClose={() => setReview(null)} />}
    </Card>
  );
}

/** The documentation backlog: every unsigned note, signed here in bulk. */
export default function UnsignedSessions() {
  const queryClient = useQueryClient();
  const trainee = isTrainee(useAuth().therapist ?? null);
  const { confirm, dialogs } = useDialogs();
  const list = useQuery({ queryKey: sessionKeys.unsigned, queryFn: ({ signal }) => fetchUnsigned(signal) });
  const [selected, setSelected] = useState<ReadonlySet<number>>(new Set());
  const [report, setReport] = useState<ReturnType<typeof bulkOutcome> | null>(null);
  const [error, setError] = useState<string | null>(null);
  const rows = list.data?.sessions ?? [];
  const sign = useMutation({
    mutationFn: (ids: number[]) => bulkSign(ids),
    onSuccess: (result, ids) => {
      const outcome = bulkOutcome(rows, ids, result);
      setReport(outcome);
      setSelected(new Set(outcome.failed.map((f) => f.id)));
      queryClient.setQueryData(sessionKeys.unsigned, { sessions: outcome.remaining });
      void queryClient.invalidateQueries({ queryKey: sessionKeys.unsigned });
      // Signed notes are scanned for risk: every page's current risk may change.
      void refreshCurrentRisk(queryClient);
    },
    onError: (e) => setError(e.message),
  });

  const toggle = (id: number) =>
    setSelected((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const allSelected = rows.length > 0 && rows.every((row) => selected.has(row.id));

  const signSelected = async () => {
    const ids = rows.filter((row) => selected.has(row.id)).map((row) => row.id);
    if (!ids.length) return;
    const ok = await confirm(signConfirmOptions(ids.length, [], translate('Sign selected ({n})', { n: ids.length })));
    if (!ok) return;
    setError(null);
    setReport(null);
    sign.mutate(ids);
  };

  return (
    <Container size="lg" py="lg">
      <Stack gap="md">
        <Group justify="space-between">
          <Title order={2}>{translate('Unsigned session notes')}</Title>
          {rows.length > 0 && (
            <Group gap="sm">
              <Checkbox
                label={translate('Select all')}
                checked={allSelected}
                indeterminate={!allSelected && selected.size > 0}
                onChange={() => setSelected(allSelected ? new Set() : new Set(rows.map((row) => row.id)))}
              />
              <Button onClick={() => void signSelected()} disabled={selected.size === 0} loading={sign.isPending} data-testid="bulk-sign">
                {translate('Sign selected ({n})', { n: rows.filter((row) => selected.has(row.id)).length })}
              </Button>
            </Group>
          )}
        </Group>
        <CosignQueue />
        {report && report.signed > 0 && (
          <Alert color="teal" variant="light" role="status" data-testid="bulk-report">
            {translate('{n} note(s) signed.', { n: report.signed })}
          </Alert>
        )}
        {report && report.failed.length > 0 && (
          <Alert color="red" variant="light" role="alert" title={translate('Not signed')} data-testid="bulk-failures">
            <Stack gap={4}>
              {report.failed.map((failure) => (
                <Text size="sm" key={failure.id}>
                  <ServiceText>{failure.name || translate('Session {id}', { id: failure.id })}</ServiceText>
                  {failure.date ? ` · ${formatCalendarDate(failure.date) || failure.date}` : ''}: <ServiceText>{failure.error}</ServiceText>
                </Text>
              ))}
            </Stack>
          </Alert>
        )}
        {error && (
          <Alert color="red" variant="light" role="alert">
            {error || translate('Could not sign the selected notes.')}
          </Alert>
        )}
        {list.isPending ? (
          <Group>
            <Loader size="sm" />
            <Text>{translate('Loading unsigned notes...')}</Text>
          </Group>
        ) : list.error ? (
          <Alert color="red" variant="light" role="alert">
            {translate("Couldn't load unsigned notes, {message}", { message: list.error.message })}
          </Alert>
        ) : rows.length === 0 ? (
          <Paper withBorder radius="md" p="xl" data-testid="all-caught-up">
            <Stack align="center" gap={4}>
              <Title order={3} size="h4">
                {translate('All caught up')}
              </Title>
              <Text c="dimmed">{translate('Every session note in your caseload is signed.')}</Text>
            </Stack>
          </Paper>
        ) : (
          <Stack gap="xs">
            {rows.map((row) => (
              <Paper key={row.id} withBorder radius="md" p="sm" data-testid="unsigned-row">
                <Group wrap="nowrap" align="flex-start">
                  <Checkbox checked={selected.has(row.id)} onChange={() => toggle(row.id)} aria-label={translate('Select')} mt={8} />
                  <Avatar radius="xl" color="indigo">
                    {initials(row.display_name ?? '')}
                  </Avatar>
                  <Stack gap={2} style={{ flex: 1, minWidth: 0 }}>
                    <Group gap="xs">
                      <Text fw={600} component={Link} to={`/patients/${row.patient_id}/sessions/${row.id}`}>
                        <ServiceText>{row.display_name || row.client_id}</ServiceText>
                      </Text>
                      <Badge size="sm" variant="light" color="gray">
                        {isNoteFormat(row.note_format)
                          ? formatLabel(row.note_format)
                          : row.note_format === 'INTAKE'
                            ? translate('Intake')
                            : String(row.note_format ?? '')}
                      </Badge>
                      <Badge size="sm" variant="light" color="yellow">
                        {translate('Unsigned')}
                      </Badge>
                      {row.cosign_required ? (
                        <CosignBadge row={row} />
                      ) : (
                        row.cosign_status === 'rejected' && (
                          <Badge size="sm" variant="light" color="orange">
                            {translate('Changes requested')}
                          </Badge>
                        )
                      )}
                      {trainee && <ChecklistDots row={row as unknown as Record<string, unknown>} />}
                    </Group>
                    <Text size="sm" c={row.preview ? undefined : 'dimmed'} lineClamp={2}>
                      {row.preview ? <ServiceText>{row.preview}</ServiceText> : translate('No text yet')}
                    </Text>
                  </Stack>
                  <Text size="sm" c="dimmed" style={{ whiteSpace: 'nowrap' }}>
                    {when(row)}
                  </Text>
                </Group>
              </Paper>
            ))}
          </Stack>
        )}
      </Stack>
      {dialogs}
    </Container>
  );
}
