import { Alert, Badge, Button, Card, Group, Select, SimpleGrid, Stack, Table, Text, Textarea, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText, RequestError } from '../../core/api';
import { CardSkeleton } from '../../core/home/HomeParts';
import { phrase, translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { assignIntake, consoleKeys, createIntake, fetchIntakes, fetchMembers, moreKeys, type IntakeItem, type Member } from './api';
import { assignableMembers, jurisdictionOf } from './console.logic';

const EMPTY = { prospect_name: '', prospect_contact: '', presenting_concern: '', insurance: '', prospect_state: '' };

function NewIntake({ onAdded }: { onAdded: () => void }) {
  const [fields, setFields] = useState(EMPTY);
  const [error, setError] = useState<string | null>(null);
  const add = useMutation({
    mutationFn: () => createIntake(fields),
    onSuccess: () => {
      setFields(EMPTY);
      setError(null);
      onAdded();
    },
    onError: (failure) => setError(failureText(failure, phrase('Could not create intake.'))),
  });
  const field = (key: keyof typeof EMPTY) => ({
    value: fields[key],
    onChange: (event: React.ChangeEvent<HTMLInputElement>) => setFields({ ...fields, [key]: event.currentTarget.value }),
  });
  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Add a prospect')}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          add.mutate();
        }}
      >
        <Stack gap="sm">
          <Title order={3} fz={16}>
            {translate('Add a prospect')}
          </Title>
          <SimpleGrid cols={{ base: 1, sm: 2, md: 5 }}>
            <TextInput label={translate('Name')} required maxLength={200} {...field('prospect_name')} />
            <TextInput label={translate('Contact')} maxLength={200} {...field('prospect_contact')} />
            <TextInput label={translate('Presenting concern')} maxLength={2000} {...field('presenting_concern')} />
            <TextInput label={translate('Insurance')} maxLength={200} {...field('insurance')} />
            <TextInput label={translate('State')} maxLength={2} placeholder="CA" {...field('prospect_state')} />
          </SimpleGrid>
          {error && (
            <Alert color="red" role="alert">
              {error}
            </Alert>
          )}
          <Group>
            <Button type="submit" loading={add.isPending} disabled={!fields.prospect_name.trim()}>
              {translate('Add to queue')}
            </Button>
          </Group>
        </Stack>
      </form>
    </Card>
  );
}

/** One open intake: pick a clinician, assign; a state the clinician is not licensed in needs a reason. */
function AssignCell({ item, clinicians, onDone }: { item: IntakeItem; clinicians: Member[]; onDone: (text: string) => void }) {
  const [choice, setChoice] = useState<string | null>(null);
  const [warning, setWarning] = useState<string | null>(null);
  const [reason, setReason] = useState('');
  const [error, setError] = useState<string | null>(null);
  const assign = useMutation({
    mutationFn: (override?: string) => assignIntake(item.id, Number(choice), override),
    onSuccess: (answer) => {
      setWarning(null);
      setError(null);
      onDone(answer?.patient_id || answer?.patient ? phrase('Client chart assigned.') : phrase('Intake assigned.'));
    },
    onError: (failure) => {
      const warned = failure instanceof RequestError ? jurisdictionOf(failure.body) : null;
      if (warned) setWarning(warned);
      else setError(failureText(failure, phrase('Could not assign intake.')));
    },
  });
  return (
    <Stack gap={6}>
      <Group gap="xs" wrap="nowrap">
        <Select
          size="xs"
          placeholder={translate('Pick clinician')}
          aria-label={`${translate('Pick clinician')}: ${item.prospect_name ?? ''}`}
          data={clinicians.map((m) => ({ value: String(m.therapist_id), label: m.full_name || m.email || '' }))}
          value={choice}
          onChange={(value) => {
            setChoice(value);
            setWarning(null);
          }}
          w={180}
        />
        <Button size="xs" disabled={!choice} loading={assign.isPending && !assign.variables} onClick={() => assign.mutate(undefined)}>
          {translate('Assign')}
        </Button>
      </Group>
      {warning && (
        <Alert color="orange" role="alert" p="xs">
          <Stack gap={6}>
            <Text size="sm">
              <ServiceText>{warning}</ServiceText>
            </Text>
            <Textarea
              size="xs"
              label={translate('Reason for assigning anyway')}
              value={reason}
              onChange={(event) => setReason(event.currentTarget.value)}
              maxLength={500}
              autosize
            />
            <Group>
              <Button
                size="xs"
                color="orange"
                disabled={!reason.trim()}
                loading={assign.isPending && Boolean(assign.variables)}
                onClick={() => assign.mutate(reason.trim())}
              >
                {translate('Assign anyway')}
              </Button>
            </Group>
          </Stack>
        </Alert>
      )}
      {error && (
        <Text size="sm" c="red" role="alert">
          {error}
        </Text>
      )}
    </Stack>
  );
}

/** The practice's intake queue: new prospects in, each placed with a clinician who has room and the right licence. */
export function IntakeSection({ mobile }: { mobile: boolean }) {
  const queryClient = useQueryClient();
  const intakes = useQuery({ queryKey: consoleKeys.intakes, queryFn: fetchIntakes, retry: false });
  const team = useQuery({ queryKey: consoleKeys.members, queryFn: fetchMembers, retry: false });
  const [done, setDone] = useState<string | null>(null);
  const reload = () => {
    void queryClient.invalidateQueries({ queryKey: consoleKeys.intakes });
    void queryClient.invalidateQueries({ queryKey: consoleKeys.dashboard });
    void queryClient.invalidateQueries({ queryKey: moreKeys.activity });
  };
  const clinicians = assignableMembers(team.data ?? []);
  const items = intakes.data ?? [];
  return (
    <Stack gap="md">
      <NewIntake onAdded={reload} />
      {done && (
        <Alert color="teal" withCloseButton onClose={() => setDone(null)}>
          {translate(done)}
        </Alert>
      )}
      <Card withBorder radius="lg" padding={mobile ? 'md' : 'lg'} component="section" aria-label={translate('Intake queue')}>
        {intakes.isPending ? (
          <CardSkeleton lines={5} />
        ) : intakes.isError ? (
          <LoadFailed
            message={failureText(intakes.error, phrase('Could not load the intake queue.'))}
            onRetry={() => void intakes.refetch()}
          />
        ) : items.length === 0 ? (
          <Text c="dimmed">{translate('No intakes waiting.')}</Text>
        ) : (
          <Table.ScrollContainer minWidth={860}>
            <Table verticalSpacing="sm" aria-label={translate('Intake queue')}>
              <Table.Thead>
                <Table.Tr>
                  <Table.Th>{translate('Prospect')}</Table.Th>
                  <Table.Th>{translate('Presenting concern')}</Table.Th>
                  <Table.Th>{translate('Insurance')}</Table.Th>
                  <Table.Th>{translate('State')}</Table.Th>
                  <Table.Th>{translate('Clinician')}</Table.Th>
                </Table.Tr>
              </Table.Thead>
              <Table.Tbody>
                {items.map((item) => (
                  <Table.Tr key={item.id}>
                    <Table.Td>
                      <Text fw={600} size="sm">
                        <ServiceText>{item.prospect_name}</ServiceText>
                      </Text>
                      <Text size="xs" c="dimmed">
                        <ServiceText>{item.prospect_contact}</ServiceText>
                      </Text>
                    </Table.Td>
                    <Table.Td maw={280}>
                      <Text size="sm" lineClamp={2}>
                        <ServiceText>{item.presenting_concern}</ServiceText>
                      </Text>
                    </Table.Td>
                    <Table.Td>
                      <ServiceText>{item.insurance || '—'}</ServiceText>
                    </Table.Td>
                    <Table.Td>{item.prospect_state ? <ServiceText>{item.prospect_state}</ServiceText> : translate('Unknown')}</Table.Td>
                    <Table.Td>
                      {item.status === 'new' ? (
                        <AssignCell
                          item={item}
                          clinicians={clinicians}
                          onDone={(text) => {
                            setDone(text);
                            reload();
                          }}
                        />
                      ) : item.status === 'assigned' ? (
                        <Badge variant="light" color="teal">
                          <ServiceText>{item.assigned_full_name || translate('Assigned')}</ServiceText>
                        </Badge>
                      ) : (
                        <Badge variant="light" color="gray">
                          {translate('Closed')}
                        </Badge>
                      )}
                    </Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
          </Table.ScrollContainer>
        )}
      </Card>
    </Stack>
  );
}
