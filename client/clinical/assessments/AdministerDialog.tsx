import { Alert, Badge, Button, Group, Loader, Modal, Select, Stack, Text, Textarea, TextInput } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { administer, assessmentKeys, fetchTemplates } from './api';
import { instrumentChoices, membersOf, notesWithWorstEvent, PCL5_WORST_EVENT_MAX } from './assessments.logic';
import { InstrumentForm } from './InstrumentForm';
import { DEFAULT_TIME_ESTIMATE, type InstrumentDefinition } from './scoring';
import type { AssessmentRecord } from './types';
import { refreshCurrentRisk } from '../risk';

interface Props {
  opened: boolean;
  onClose: () => void;
  patient: { id: number; client_type?: unknown; case_type?: unknown; members?: unknown };
  /** Limit the choice (the outcome page offers the four core instruments). */
  only?: readonly string[];
  itemMark?: (definition: InstrumentDefinition, index: number) => string | null;
  onDone?: (record: AssessmentRecord) => void;
}

/** "Administer Assessment": choose an instrument (and member for units), answer, submit. */
export function AdministerDialog({ opened, onClose, patient, only, itemMark, onDone }: Props) {
  const queryClient = useQueryClient();
  const templates = useQuery({
    queryKey: assessmentKeys.templates,
    queryFn: ({ signal }) => fetchTemplates(signal),
    enabled: opened,
    staleTime: 600_000,
  });
  const kind = String(patient.client_type ?? patient.case_type ?? 'individual');
  const members = membersOf(patient.members);
  const isUnit = (kind === 'couple' || kind === 'family') && members.length > 0;
  const choices = instrumentChoices(templates.data ?? [], isUnit).filter((t) => !only || only.includes(t.id));
  const [chosen, setChosen] = useState<string | null>(null);
  const instrumentId = chosen ?? (isUnit ? 'ras' : (choices[0]?.id ?? null));
  const definition = choices.find((t) => t.id === instrumentId) ?? null;
  const [member, setMember] = useState<string | null>(null);
  const memberLabel = isUnit ? (member ?? members[0] ?? 'whole-unit') : undefined;
  const [notes, setNotes] = useState('');
  const [worstEvent, setWorstEvent] = useState('');
  const [result, setResult] = useState<AssessmentRecord | null>(null);

  const submit = useMutation({
    mutationFn: (responses: { questionId: string; value: number }[]) =>
      administer({
        patient_id: patient.id,
        template_type: instrumentId ?? '',
        responses,
        notes: instrumentId === 'pcl-5' ? notesWithWorstEvent(worstEvent, notes) : notes,
        ...(memberLabel ? { member_label: memberLabel } : {}),
      }),
    onSuccess: (record) => {
      setResult(record);
      // A PHQ-9 item 9 or a C-SSRS can change the client's current risk on every page.
      void refreshCurrentRisk(queryClient);
      void queryClient.invalidateQueries({ queryKey: assessmentKeys.client(patient.id) });
      onDone?.(record);
    },
  });

  const close = () => {
    setResult(null);
    setNotes('');
    setWorstEvent('');
    submit.reset();
    onClose();
  };

  const unitWord = kind === 'couple' ? translate('Whole Couple') : translate('Whole Family');
  const groupLabel = kind === 'couple' ? translate('Couple Instruments') : translate('Family Instruments');
  const selectData = isUnit
    ? [
        { group: groupLabel, items: choices.filter((t) => t.group === 'unit').map((t) => ({ value: t.id, label: t.label ?? t.name })) },
        {
          group: translate('Individual Screeners'),
          items: choices.filter((t) => t.group !== 'unit').map((t) => ({ value: t.id, label: t.name })),
        },
      ]
    : choices.map((t) => ({ value: t.id, label: t.name }));

  return (
    <Modal opened={opened} onClose={close} title={translate('Administer Assessment')} size="xl">
      {result ? (
        <Stack>
          <Alert color={result.risk_flags.length > 0 ? 'red' : 'teal'} title={translate('Assessment saved')}>
            <Group gap="xs">
              <Text fw={700} c={result.severity_color ?? undefined}>
                {String(result.total_score)}
              </Text>
              {result.severity_level && (
                <Badge color={result.severity_color ?? 'gray'} autoContrast>
                  {result.severity_level}
                </Badge>
              )}
            </Group>
            {result.risk_flags.length > 0 && (
              <Text mt="xs" fw={600}>
                {translate('⚠️ Risk flag detected. Review immediately and update safety plan.')}
              </Text>
            )}
          </Alert>
          <Group justify="flex-end">
            <Button onClick={close}>{translate('Done')}</Button>
          </Group>
        </Stack>
      ) : templates.isPending ? (
        <Group>
          <Loader size="sm" />
          <Text>{translate('Loading assessment details...')}</Text>
        </Group>
      ) : (
        <Stack>
          <Select
            label={translate('Instrument')}
            data={selectData}
            value={instrumentId}
            onChange={(value) => setChosen(value)}
            allowDeselect={false}
          />
          {isUnit && (
            <Stack gap={4}>
              <Text size="sm" fw={500}>
                {translate('Who is completing this?')}
              </Text>
              <Group gap="xs">
                {[...members, 'whole-unit'].map((name) => (
                  <Button key={name} size="xs" variant={memberLabel === name ? 'filled' : 'default'} onClick={() => setMember(name)}>
                    {name === 'whole-unit' ? unitWord : name}
                  </Button>
                ))}
              </Group>
            </Stack>
          )}
          {definition && (
            <>
              {definition.instructions && <Text c="dimmed">{definition.instructions}</Text>}
              <Text size="xs" c="dimmed">
                {definition.citation ? translate('Source: {citation}', { citation: definition.citation }) : null} ·{' '}
                {definition.timeEstimate ?? DEFAULT_TIME_ESTIMATE}
              </Text>
              <InstrumentForm
                key={`${definition.id}:${memberLabel ?? ''}`}
                definition={definition}
                submitLabel={translate('Submit')}
                busy={submit.isPending}
                error={submit.error ? translate('Error: {message}', { message: submit.error.message }) : null}
                itemMark={itemMark ? (index) => itemMark(definition, index) : undefined}
                onSubmit={(responses) => submit.mutate(responses)}
                footer={
                  <Stack gap="xs">
                    {definition.id === 'pcl-5' && (
                      <TextInput
                        label={translate('Worst event (optional)')}
                        description={translate('No names, dates or identifying details.')}
                        maxLength={PCL5_WORST_EVENT_MAX}
                        value={worstEvent}
                        onChange={(event) => setWorstEvent(event.currentTarget.value)}
                      />
                    )}
                    <Textarea
                      label={translate('Clinician notes')}
                      autosize
                      minRows={2}
                      value={notes}
                      onChange={(event) => setNotes(event.currentTarget.value)}
                    />
                  </Stack>
                }
              />
            </>
          )}
        </Stack>
      )}
    </Modal>
  );
}
