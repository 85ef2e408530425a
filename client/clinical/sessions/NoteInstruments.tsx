import { Alert, Badge, Button, Group, Loader, Modal, Stack, Table, Text } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import {
  administer,
  assessmentKeys,
  fetchAssessments,
  type AdministerBody,
  InstrumentForm,
  BUILTIN_IDS,
  builtinInstrument,
  instrumentName,
  NOTE_ALERT_TEXT,
  noteAlert,
  scoreAnswers,
  type BuiltinId,
  type Response,
} from '../assessments';
import { refreshCurrentRisk } from '../risk';

interface Outcome {
  id: BuiltinId;
  display: string;
  level: { label: string; color: string } | null;
  alert: string | null;
}

/** The grade the editor shows: scored here by the shared rules (C-SSRS by its gravest item). */
export function gradeBuiltin(id: BuiltinId, responses: readonly Response[], serviceFlags: readonly unknown[] = []): Outcome {
  const definition = builtinInstrument(id);
  const values = definition.questions.map((question) => responses.find((r) => r.questionId === question.id)?.value ?? null);
  const result = scoreAnswers(definition, values);
  const alert = noteAlert(definition, result, serviceFlags);
  return { id, display: result.display, level: result.level, alert: alert ? NOTE_ALERT_TEXT[alert] : null };
}

/** "Administer Now" with the four in-note instruments, and the client's last six results. */
export function NoteInstruments({ patientId, sessionId }: { patientId: number; sessionId: number | null }) {
  const queryClient = useQueryClient();
  const history = useQuery({ queryKey: assessmentKeys.client(patientId), queryFn: ({ signal }) => fetchAssessments(patientId, signal) });
  const [open, setOpen] = useState<BuiltinId | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const submit = useMutation({
    mutationFn: async ({ id, responses }: { id: BuiltinId; responses: Response[] }) => {
      const body: AdministerBody & { session_id: number | null } = {
        patient_id: patientId,
        template_type: id,
        responses,
        session_id: sessionId,
      };
      const record = await administer(body);
      return gradeBuiltin(id, responses, record.risk_flags ?? []);
    },
    onSuccess: (result) => {
      setOutcome(result);
      void queryClient.invalidateQueries({ queryKey: assessmentKeys.client(patientId) });
      void refreshCurrentRisk(queryClient);
    },
  });
  const close = () => {
    setOpen(null);
    setOutcome(null);
    submit.reset();
  };
  const recent = [...(history.data ?? [])].sort((a, b) => String(b.completed_at).localeCompare(String(a.completed_at))).slice(0, 6);

  return (
    <Stack gap="sm">
      <Group gap="xs">
        <Text size="sm" fw={600}>
          {translate('Administer Now')}
        </Text>
        {BUILTIN_IDS.map((id) => (
          <Button key={id} size="xs" variant="default" onClick={() => setOpen(id)}>
            {instrumentName(id)}
          </Button>
        ))}
      </Group>
      {history.isPending ? (
        <Loader size="xs" />
      ) : history.error ? (
        // A history that did not load is not an empty one.
        <Text size="sm" c="red" role="alert">
          {history.error.message}
        </Text>
      ) : recent.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('No assessments yet.')}
        </Text>
      ) : (
        <Table fz="sm" verticalSpacing={4}>
          <Table.Tbody>
            {recent.map((a) => (
              <Table.Tr key={a.id}>
                <Table.Td>{formatInstant(a.completed_at, { dateStyle: 'medium' })}</Table.Td>
                <Table.Td>{instrumentName(a.template_type)}</Table.Td>
                <Table.Td fw={600}>{a.total_score === null ? translate('Not assessed') : String(a.total_score)}</Table.Td>
                <Table.Td>
                  {a.severity_level && (
                    <Badge size="sm" color={a.severity_color ?? 'gray'} autoContrast>
                      {a.severity_level}
                    </Badge>
                  )}
                </Table.Td>
              </Table.Tr>
            ))}
          </Table.Tbody>
        </Table>
      )}
      <Modal opened={open !== null} onClose={close} title={open ? instrumentName(open) : ''} size="xl">
        {open && outcome ? (
          <Stack>
            <Alert color={outcome.alert ? 'red' : 'teal'} title={translate('Assessment saved')} data-testid="instrument-result">
              <Group gap="xs">
                <Text fw={700}>{outcome.display}</Text>
                {outcome.level && (
                  <Badge color={outcome.level.color} autoContrast>
                    {outcome.level.label}
                  </Badge>
                )}
              </Group>
              {outcome.alert && (
                <Text mt="xs" fw={700} role="alert">
                  {translate(outcome.alert)}
                </Text>
              )}
            </Alert>
            <Group justify="flex-end">
              <Button onClick={close}>{translate('Done')}</Button>
            </Group>
          </Stack>
        ) : open ? (
          <InstrumentForm
            key={open}
            definition={builtinInstrument(open)}
            submitLabel={translate('Submit')}
            busy={submit.isPending}
            error={submit.error?.message ?? null}
            onSubmit={(responses) => submit.mutate({ id: open, responses })}
          />
        ) : null}
      </Modal>
    </Stack>
  );
}
