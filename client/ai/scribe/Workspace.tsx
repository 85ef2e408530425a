import { Suspense } from 'react';
import { Alert, Badge, Button, Grid, Group, Paper, SegmentedControl, Stack, Text, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useLocation } from 'react-router';
import { useSlot } from '../../core/features/registry';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { deleteCloudDraft, scribeKeys } from './api';
import { removeLocalDraft } from './draft.logic';
import { type SessionType } from './form';
import { type NoteFormat } from './note.logic';
import { TemplateModal } from './TemplateModal';
import { useWorkspace } from './useWorkspace';
import { WorkspaceCapture } from './WorkspaceCapture';
import { WorkspaceClient } from './WorkspaceClient';
import { WorkspaceDraftPanel } from './WorkspaceDraftPanel';
import { WorkspaceIntake } from './WorkspaceIntake';
import { OngoingNotes, ProcessNotes, TranscriptBox } from './WorkspaceNotes';

const SESSION_TYPES: { value: SessionType; label: string }[] = [
  { value: 'ongoing', label: phrase('Ongoing Session') },
  { value: 'intake', label: phrase('Intake / First Session') },
  { value: 'process', label: phrase('Process Notes') },
];

/**
 * The drafting desk. The draft (input and output) is written to this device every five seconds
 * and before each generation, and to the service when it can be reached, so neither a reload, a
 * crash nor a failed call loses what the clinician wrote; only saving or discarding clears it.
 */
export default function Workspace() {
  const queryClient = useQueryClient();
  const ws = useWorkspace();
  const { key, setForm, sessionType, setSessionType, transcript, output, generate, generating } = ws;
  const { notice, setNotice, restored, setRestored, status, reset, templateOpen, setTemplateOpen } = ws;
  // The phone's one-file import lives with the chart import; on a desktop the full import page is the way in.
  const QuickImport = useSlot('workspace.quick-import');
  const onPhone = useLocation().pathname.startsWith('/m/');

  return (
    <Stack gap="md" px="md" py="lg" maw={1400} mx="auto">
      <Group justify="space-between" align="flex-start">
        <Stack gap={4}>
          <Title order={1} fz={24}>
            {translate('Session Workspace')}
          </Title>
          <Text c="dimmed" size="sm">
            {translate('Turn session material into a note draft, check it against its source, and save it to the chart.')}
          </Text>
        </Stack>
        <Group gap="sm">
          {onPhone && QuickImport && (
            <Suspense fallback={null}>
              <QuickImport />
            </Suspense>
          )}
          {status && (
            <Badge variant="light" color={status.kind === 'saved' ? 'teal' : 'yellow'} data-testid="draft-status">
              {translate(status.kind === 'saved' ? 'Saved {time}' : 'Saved offline {time}', {
                time: formatInstant(status.at, { timeStyle: 'short' }),
              })}
            </Badge>
          )}
          <Button
            variant="default"
            onClick={() => {
              removeLocalDraft(key);
              void deleteCloudDraft(key);
              reset(sessionType);
              setRestored(null);
              setNotice({ tone: 'blue', text: translate('New workspace draft started.') });
            }}
          >
            {translate('+ New Session')}
          </Button>
        </Group>
      </Group>

      {restored && (
        <Alert color="blue" withCloseButton onClose={() => setRestored(null)} data-testid="draft-restored">
          {translate('Draft restored from your last session.')}{' '}
          {translate(restored.offline ? 'saved offline {time}' : 'saved {time}', { time: formatInstant(restored.at) })}
        </Alert>
      )}
      {notice && (
        <Alert color={notice.tone} role={notice.tone === 'red' ? 'alert' : 'status'} withCloseButton onClose={() => setNotice(null)}>
          {notice.text}
        </Alert>
      )}

      <SegmentedControl
        value={sessionType}
        onChange={(value) => setSessionType(value as SessionType)}
        data={SESSION_TYPES.map((t) => ({ value: t.value, label: translate(t.label) }))}
        aria-label={translate('Session type')}
        style={{ alignSelf: 'flex-start' }}
      />
      <Grid gap="md">
        <Grid.Col span={{ base: 12, lg: 5 }}>
          <Paper withBorder radius="md" p="md">
            <Stack gap="sm">
              <WorkspaceClient ws={ws} />

              {sessionType !== 'process' && <WorkspaceCapture ws={ws} />}

              {sessionType === 'intake' && <WorkspaceIntake ws={ws} />}

              {sessionType === 'ongoing' && <OngoingNotes ws={ws} />}

              {sessionType === 'process' && <ProcessNotes ws={ws} />}

              {transcript && <TranscriptBox ws={ws} />}

              <Group justify="space-between" mt="xs">
                <Text size="xs" c="dimmed">
                  {translate('Ctrl+Enter generates')}
                </Text>
                <Button onClick={() => void generate()} loading={generating} data-testid="generate">
                  {translate(output ? 'Regenerate' : 'Generate draft')}
                </Button>
              </Group>
            </Stack>
          </Paper>
        </Grid.Col>

        <Grid.Col span={{ base: 12, lg: 7 }}>
          <WorkspaceDraftPanel ws={ws} />
        </Grid.Col>
      </Grid>

      <TemplateModal
        opened={templateOpen}
        onClose={() => setTemplateOpen(false)}
        onLearned={async (learned) => {
          setTemplateOpen(false);
          setForm((f) => ({ ...f, customTemplateId: String(learned.id), noteFormat: learned.base_format as NoteFormat }));
          await queryClient.invalidateQueries({ queryKey: scribeKeys.templates() });
        }}
      />
    </Stack>
  );
}
