import { Alert, Anchor, Button, Divider, Group, Loader, Paper, Spoiler, Stack, Switch, Text, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { Link } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { displayName } from '../../core/lib/displayName';
import { Markdown } from '../../core/lib/Markdown';
import { SettingsCard } from '../../core/settings/cards';
import { LoadFailed } from '../../core/ui/LoadFailed';
import {
  fetchOverview,
  forgetPatientMemory,
  forgetSummary,
  memoryKeys,
  refreshClinicianMemory,
  saveClinicianMemory,
  setMemoryEnabled,
} from './api';
import { memoryOn, type MemoryOverview } from './memory.logic';
import { MemoryText } from './MemoryText';

function Part({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Stack gap="xs">
      <Title order={3} fz="md">
        {translate(title)}
      </Title>
      {children}
    </Stack>
  );
}

function Entry({
  heading,
  when,
  onForget,
  busy,
  children,
}: {
  heading: ReactNode;
  when: string | null;
  onForget(): void;
  busy: boolean;
  children: ReactNode;
}) {
  return (
    <Paper withBorder radius="sm" p="sm">
      <Group justify="space-between" align="flex-start" wrap="nowrap" gap="sm">
        <Stack gap={4} style={{ minWidth: 0, flex: 1 }}>
          {heading}
          {when && (
            <Text size="xs" c="dimmed">
              {when}
            </Text>
          )}
          {children}
        </Stack>
        <Button size="xs" variant="subtle" color="red" onClick={onForget} loading={busy}>
          {translate('Forget')}
        </Button>
      </Group>
    </Paper>
  );
}

/** Settings' "Long-term memory": the switch, and everything Nuvo remembers, each correctable or forgettable. */
export default function MemorySettings() {
  const { therapist, refreshTherapist } = useAuth();
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  const overview = useQuery({ queryKey: memoryKeys.overview, queryFn: ({ signal }) => fetchOverview(signal) });
  // The switch moves at once; it falls back to the service's value when the change is refused.
  const [pendingSwitch, setPendingSwitch] = useState<boolean | null>(null);
  const [switchError, setSwitchError] = useState<string | null>(null);
  const [forgetting, setForgetting] = useState<string | null>(null);
  const [listError, setListError] = useState<string | null>(null);

  const enabled = pendingSwitch ?? memoryOn(overview.data?.enabled, therapist?.ai_memory_enabled);

  const toggle = async (next: boolean) => {
    setPendingSwitch(next);
    setSwitchError(null);
    try {
      await setMemoryEnabled(next);
    } catch (problem) {
      setPendingSwitch(null);
      setSwitchError(failureText(problem, phrase('Something went wrong.')));
      return;
    }
    queryClient.setQueryData<MemoryOverview>(memoryKeys.overview, (old) => (old ? { ...old, enabled: next } : old));
    setPendingSwitch(null);
    await refreshTherapist();
    await queryClient.invalidateQueries({ queryKey: memoryKeys.all });
  };

  const reload = () => queryClient.invalidateQueries({ queryKey: memoryKeys.all });

  const forget = async (key: string, title: string, question: string, action: () => Promise<void>) => {
    const sure = await confirm({ title, message: question, confirmLabel: translate('Forget'), danger: true });
    if (!sure) return;
    setForgetting(key);
    setListError(null);
    try {
      await action();
    } catch (problem) {
      setListError(failureText(problem, phrase('Something went wrong.')));
    } finally {
      setForgetting(null);
      await reload();
    }
  };

  let lists: ReactNode;
  if (overview.isPending) lists = <Loader size="sm" aria-label={translate('Loading')} />;
  else if (overview.isError) lists = <LoadFailed message={overview.error.message} onRetry={() => void overview.refetch()} />;
  else {
    const { therapist: mine, patients, conversations } = overview.data;
    lists = (
      <Stack gap="lg">
        {listError && (
          <Text size="sm" c="red" role="alert">
            {listError}
          </Text>
        )}
        <Part title={phrase('How you work')}>
          <MemoryText
            label={translate('How you work')}
            row={mine}
            save={async (text) => {
              await saveClinicianMemory(text);
              await reload();
            }}
            refresh={async () => {
              await refreshClinicianMemory();
              await reload();
            }}
            empty={
              <Text size="sm" c="dimmed">
                {translate('Nuvo hasn’t noted how you work yet. It learns from your conversations, or you can write it yourself.')}
              </Text>
            }
          />
        </Part>
        <Divider />
        <Part title={phrase('Your clients')}>
          {patients.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No client memories yet. Generate one from a client’s chart.')}
            </Text>
          ) : (
            patients.map((entry) => (
              <Entry
                key={entry.patient_id}
                heading={
                  <Anchor component={Link} to={`/patients/${entry.patient_id}`} fw={600} size="sm">
                    {displayName(entry, translate('Client {id}', { id: entry.patient_id }))}
                  </Anchor>
                }
                when={
                  entry.last_dreamed_at
                    ? translate('Refreshed {date}', { date: formatInstant(entry.last_dreamed_at) })
                    : entry.updated_at
                      ? translate('Updated {date}', { date: formatInstant(entry.updated_at) })
                      : null
                }
                busy={forgetting === `patient-${entry.patient_id}`}
                onForget={() =>
                  void forget(
                    `patient-${entry.patient_id}`,
                    translate('Forget client memory'),
                    translate('Forget what Nuvo remembers about this client? Nuvo rebuilds it from the chart next time.'),
                    () => forgetPatientMemory(entry.patient_id),
                  )
                }
              >
                <Spoiler maxHeight={66} showLabel={translate('Show more')} hideLabel={translate('Show less')}>
                  <Text size="sm" component="div">
                    <Markdown>{entry.memory_md}</Markdown>
                  </Text>
                </Spoiler>
              </Entry>
            ))
          )}
        </Part>
        <Divider />
        <Part title={phrase('Recent conversations')}>
          {conversations.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No conversation summaries yet. Nuvo keeps a short summary when a conversation runs long.')}
            </Text>
          ) : (
            conversations.map((summary) => (
              <Entry
                key={summary.id}
                heading={null}
                when={summary.created_at ? formatInstant(summary.created_at) : null}
                busy={forgetting === `summary-${summary.id}`}
                onForget={() =>
                  void forget(
                    `summary-${summary.id}`,
                    translate('Forget conversation summary'),
                    translate('Forget this conversation summary?'),
                    () => forgetSummary(summary.id),
                  )
                }
              >
                <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
                  {summary.summary}
                </Text>
              </Entry>
            ))
          )}
        </Part>
      </Stack>
    );
  }

  return (
    <SettingsCard
      title={phrase('Long-term memory')}
      description={phrase('What Nuvo keeps between conversations about how you work and about your clients.')}
    >
      <Switch
        label={translate('What Nuvo remembers')}
        description={translate('Let Nuvo remember and use what it learns about your work and your clients.')}
        checked={enabled}
        onChange={(event) => void toggle(event.currentTarget.checked)}
      />
      {switchError && (
        <Text size="sm" c="red" role="alert">
          {switchError}
        </Text>
      )}
      {!enabled && (
        <Alert color="gray" variant="light" role="note">
          {translate('Memory is off. Nuvo won’t use what it remembers until you turn it back on.')}
        </Alert>
      )}
      {lists}
      {dialogs}
    </SettingsCard>
  );
}
