import { Alert, Badge, Button, Card, Checkbox, Group, Loader, Paper, ScrollArea, Stack, Text } from '@mantine/core';
import { IconBrain, IconCalendarEvent, IconDownload, IconFileText, IconShieldCheck } from '@tabler/icons-react';
import { phrase, translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { Markdown } from '../../core/lib/Markdown';
import { ServiceText } from '../../core/ui/ServiceText';
import { bookingZone, usDateTime } from './actions.logic';
import { answeredOffline } from './stream.logic';
import type { Assistant } from './useAssistant';
import { CHAT_PROMPT_EVENT } from './useAssistant';
import type { AssistantAction, MemoryNotice, PanelMessage, Sources } from './types';

const STATUS_LINES: Record<string, string> = {
  loading: phrase('Preparing this view...'),
  empty: phrase('No matching clinical data found.'),
  needs_permission: phrase('You need permission to use this action.'),
  completed: phrase('Completed.'),
};

/** Cards leave the page with a full load; on the phone the same places have their phone paths. */
function go(path: string) {
  const mobile = window.location.pathname.startsWith('/m');
  let target = path;
  if (mobile && path === '/schedule') target = '/m/schedule';
  const chart = /^\/patients\/(\d+)$/.exec(path);
  if (mobile && chart) target = `/m/clients/${chart[1]}`;
  window.location.assign(target);
}

const prompt = (text: string, send: boolean) => window.dispatchEvent(new CustomEvent(CHAT_PROMPT_EVENT, { detail: { text, send } }));
const str = (value: unknown) => (typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '');

export function SourcesLine({ sources, offline }: { sources?: Sources; offline?: boolean }) {
  if (!sources) return null;
  if (sources.items.length > 0) {
    return (
      <Group gap={4} mt={4} wrap="wrap">
        <Text size="xs" c="dimmed">
          {translate('Based on')}
        </Text>
        {sources.items.map((item, i) => (
          <Badge key={i} size="xs" variant="light" color={item.kind === 'record' ? 'nuvo' : 'gray'} tt="none">
            <ServiceText>{item.label}</ServiceText>
          </Badge>
        ))}
      </Group>
    );
  }
  if (!sources.fromGeneralKnowledge) return null;
  return (
    <Group gap={6} mt={4}>
      {offline && (
        <Badge size="xs" color="orange" variant="light">
          {translate('Offline')}
        </Badge>
      )}
      <Text size="xs" c="dimmed">
        {translate('From general clinical knowledge — not your records.')}
      </Text>
    </Group>
  );
}

/** A booking the service found overlapping: what it overlaps, and the clinician's two ways on. */
function OverlapQuestion({ lines, busy, onBook, onOther }: { lines: string; busy: boolean; onBook: () => void; onOther: () => void }) {
  return (
    <>
      <Alert color="yellow" variant="light" p="xs" title={translate('This time overlaps with:')} data-testid="overlap-question">
        <Text size="xs" style={{ whiteSpace: 'pre-line' }}>
          <ServiceText>{lines}</ServiceText>
        </Text>
      </Alert>
      <Group gap="xs">
        <Button size="xs" loading={busy} onClick={onBook}>
          {translate('Book anyway')}
        </Button>
        <Button size="xs" variant="light" disabled={busy} onClick={onOther}>
          {translate('Another time')}
        </Button>
      </Group>
    </>
  );
}

export function ActionCard({ action, assistant }: { action: AssistantAction; assistant: Assistant }) {
  if (action.kind === 'draft_letter') return null;
  const p = action.payload;
  const name = str(p.displayName) || str(p.clientName) || str(p.clientId);
  const patientId = str(p.patientId) || str(p.id);
  const followKey = `follow:${action.id}`;
  const follow = assistant.cardBusy[followKey];
  const status = follow === 'loading' ? 'loading' : action.status;
  const statusLine =
    status === 'error'
      ? action.summary || translate('This action could not be prepared.')
      : STATUS_LINES[status]
        ? translate(STATUS_LINES[status])
        : null;
  const scheduleId = str(p.actionId) || str(action.meta.actionId);
  const approving = assistant.cardBusy[`approve:${scheduleId}`];
  const overlap = assistant.overlaps[scheduleId];
  return (
    <Card withBorder radius="md" p="sm" data-testid="action-card">
      <Stack gap={6}>
        <Text fw={600} size="sm">
          <ServiceText>{action.title}</ServiceText>
        </Text>
        {action.summary && status !== 'error' && (
          <Text size="xs" c="dimmed">
            <ServiceText>{action.summary}</ServiceText>
          </Text>
        )}
        {statusLine && (
          <Text size="xs" c={status === 'error' ? 'red' : 'dimmed'}>
            {statusLine}
          </Text>
        )}
        {(action.kind === 'show_client' || action.kind === 'open_case') && action.status !== 'error' && (
          <Group gap="xs">
            {patientId && (
              <Button size="xs" variant="light" onClick={() => go(`/patients/${patientId}`)}>
                {translate('Open chart')}
              </Button>
            )}
            <Button size="xs" variant="subtle" onClick={() => prompt(translate('Prepare for {name}', { name: isolate(name) }), true)}>
              {translate('Prepare')}
            </Button>
          </Group>
        )}
        {action.kind === 'schedule_picker' && (
          <>
            <Group gap={6}>
              <IconCalendarEvent size={16} />
              <Text size="sm">{usDateTime(p.scheduledStart, bookingZone(p.timeZone, assistant.zone)) ?? translate('Time not set')}</Text>
            </Group>
            {str(p.location) && (
              <Text size="xs" c="dimmed">
                <ServiceText>{str(p.location)}</ServiceText>
              </Text>
            )}
            {overlap && approving !== 'done' ? (
              <OverlapQuestion
                lines={overlap}
                busy={approving === 'loading'}
                onBook={() => void assistant.approve(scheduleId, false, false, true)}
                onOther={() => prompt(translate('Suggest another time for {name}', { name: isolate(name) }), true)}
              />
            ) : (
              <Group gap="xs">
                <Button
                  size="xs"
                  loading={approving === 'loading'}
                  disabled={approving === 'done' || !scheduleId}
                  onClick={() => void assistant.approve(scheduleId, false, false)}
                >
                  {approving === 'done' ? translate('Confirmed') : translate('Confirm')}
                </Button>
                <Button size="xs" variant="subtle" onClick={() => go('/schedule')}>
                  {translate('Calendar')}
                </Button>
              </Group>
            )}
          </>
        )}
        {action.kind === 'risk_review' && (
          <>
            <RiskLine assessments={p.assessments} />
            <Group gap="xs">
              <Button
                size="xs"
                variant="light"
                onClick={() =>
                  prompt(
                    translate('Create a risk review follow-up for {name}', { name: isolate(str(p.clientName) || str(p.clientId)) }),
                    false,
                  )
                }
              >
                {translate('Draft follow-up')}
              </Button>
              {patientId && (
                <Button size="xs" variant="subtle" onClick={() => go(`/patients/${patientId}`)}>
                  {translate('Open chart')}
                </Button>
              )}
            </Group>
          </>
        )}
        {action.kind === 'assessment_batch_preview' && Array.isArray(p.patients) && (
          <Stack gap={2}>
            {(p.patients as unknown[]).map((row, i) => (
              <Text key={i} size="xs">
                <ServiceText>
                  {typeof row === 'object' && row
                    ? str((row as Record<string, unknown>).name) || str((row as Record<string, unknown>).clientId)
                    : str(row)}
                </ServiceText>
              </Text>
            ))}
          </Stack>
        )}
        {action.kind === 'create_follow_up_task' && (
          <>
            <Text size="sm">
              <ServiceText>{str(p.description) || translate('Create a follow-up task')}</ServiceText>
            </Text>
            {follow === 'done' && (
              <Text size="xs" c="teal">
                {translate('Follow-up added.')}
              </Text>
            )}
            {follow?.startsWith('error:') && (
              <Text size="xs" c="red">
                {follow.slice(6)}
              </Text>
            )}
            <Group>
              <Button
                size="xs"
                loading={follow === 'loading'}
                disabled={follow === 'done' || action.status === 'error'}
                onClick={() => void assistant.addFollowUp(action)}
              >
                {follow === 'done' ? translate('Added') : translate('Add follow-up')}
              </Button>
            </Group>
          </>
        )}
        {action.kind === 'prepare_session' && (
          <>
            {Array.isArray(p.focusAreas) && p.focusAreas.length > 0 ? (
              <Stack gap={2}>
                {(p.focusAreas as unknown[]).slice(0, 4).map((area, i) => (
                  <Text key={i} size="xs">
                    • <ServiceText>{str(area)}</ServiceText>
                  </Text>
                ))}
              </Stack>
            ) : (
              <Text size="xs">{translate('Brief is ready to review.')}</Text>
            )}
            <Group>
              <Button size="xs" variant="light" onClick={() => go('/schedule')}>
                {translate('Open schedule')}
              </Button>
            </Group>
          </>
        )}
      </Stack>
    </Card>
  );
}

function RiskLine({ assessments }: { assessments: unknown }) {
  const last = Array.isArray(assessments) ? (assessments.at(-1) as Record<string, unknown> | undefined) : undefined;
  if (!last || typeof last !== 'object') return null;
  return (
    <Text size="xs">
      <ServiceText>
        {[str(last.template_type) || str(last.type), str(last.total_score) || str(last.score), str(last.severity)]
          .filter(Boolean)
          .join(' · ')}
      </ServiceText>
    </Text>
  );
}

export function MemoryChip({ notice, onUndo }: { notice: MemoryNotice & { id: string }; onUndo: () => void }) {
  const heading =
    notice.action === 'saved' ? phrase('Remembered') : notice.action === 'updated' ? phrase('Memory updated') : phrase('Forgot');
  return (
    <Paper withBorder radius="md" p="xs" data-testid="memory-notice" bg="var(--mantine-color-body)">
      <Group justify="space-between" wrap="nowrap" gap="xs" align="flex-start">
        <Group gap={6} wrap="nowrap" align="flex-start">
          <IconBrain size={16} style={{ marginTop: 2, flexShrink: 0 }} color="var(--mantine-color-nuvo-5)" />
          <Stack gap={0}>
            <Text size="xs" fw={600}>
              {translate(heading)}
              {notice.client ? (
                <Text span size="xs" c="dimmed">
                  {' · '}
                  <ServiceText>{notice.client}</ServiceText>
                </Text>
              ) : null}
            </Text>
            <Text size="xs">
              <ServiceText>{notice.note}</ServiceText>
            </Text>
            {notice.status === 'undone' && (
              <Text size="xs" c="dimmed">
                {translate('Undone.')}
              </Text>
            )}
          </Stack>
        </Group>
        {notice.status === 'saved' && (
          <Button size="compact-xs" variant="subtle" onClick={onUndo}>
            {translate('Undo')}
          </Button>
        )}
      </Group>
    </Paper>
  );
}

export function MessageView({ message, assistant }: { message: PanelMessage; assistant: Assistant }) {
  if (message.role === 'assistant_action') return <ActionCard action={message.action} assistant={assistant} />;
  if (message.role === 'memory_chip') return <MemoryChip notice={message} onUndo={() => void assistant.undo(message.id)} />;
  if (message.role === 'system_action') {
    return (
      <Text size="xs" c="dimmed" ta="center">
        <ServiceText>{message.content}</ServiceText>
      </Text>
    );
  }
  if (message.role === 'user') {
    return (
      <Paper radius="lg" px="sm" py={6} bg="nuvo.6" c="white" maw="85%" ml="auto" data-testid="user-message">
        <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
          <ServiceText>{message.content}</ServiceText>
        </Text>
      </Paper>
    );
  }
  return (
    <Stack gap={2} maw="95%" data-testid="assistant-message">
      <Paper radius="lg" px="sm" py={6} withBorder bg="var(--mantine-color-body)">
        <Markdown>{message.content}</Markdown>
      </Paper>
      <SourcesLine sources={message.sources} offline={answeredOffline(message)} />
      {assistant.isTrainee && !message.onboarding && (
        <Group>
          <Button
            size="compact-xs"
            variant="subtle"
            leftSection={<IconShieldCheck size={12} />}
            onClick={() => void assistant.saveForSupervision(message)}
          >
            {translate('Save for supervision')}
          </Button>
        </Group>
      )}
    </Stack>
  );
}

/** The single-slot cards under the conversation: approval, artifact, chooser, batch picker. */
export function PendingCards({ assistant }: { assistant: Assistant }) {
  const { approval, artifact, disambiguation, batch } = assistant.state;
  const approving = approval ? assistant.cardBusy[`approve:${approval.actionId}`] : undefined;
  const overlap = approval ? assistant.overlaps[approval.actionId] : undefined;
  return (
    <>
      {approval && (
        <Card withBorder radius="md" p="sm" data-testid="approval-card" style={{ borderColor: 'var(--mantine-color-nuvo-5)' }}>
          <Stack gap={6}>
            <Badge size="sm" variant="light" w="fit-content">
              {translate('Approval required')}
            </Badge>
            <Text fw={600} size="sm">
              <ServiceText>{approval.title}</ServiceText>
            </Text>
            {approval.preview && (
              <Text size="xs" c="dimmed">
                <ServiceText>{approval.preview}</ServiceText>
              </Text>
            )}
            {overlap && (
              <OverlapQuestion
                lines={overlap}
                busy={approving === 'loading'}
                onBook={() => void assistant.approve(approval.actionId, true, true, true)}
                onOther={() => {
                  void assistant.cancel(approval.actionId);
                  prompt(translate('Suggest another time for {name}', { name: isolate(approval.title) }), true);
                }}
              />
            )}
            <Group gap="xs" display={overlap ? 'none' : undefined}>
              <Button size="xs" loading={approving === 'loading'} onClick={() => void assistant.approve(approval.actionId)}>
                {translate('Confirm')}
              </Button>
              <Button
                size="xs"
                variant="default"
                disabled={approving === 'loading'}
                onClick={() => void assistant.cancel(approval.actionId)}
              >
                {translate('Cancel')}
              </Button>
            </Group>
          </Stack>
        </Card>
      )}
      {artifact && (
        <Card withBorder radius="md" p="sm" data-testid="artifact-card">
          <Group justify="space-between" wrap="nowrap" gap="xs">
            <Group gap="xs" wrap="nowrap" style={{ minWidth: 0 }}>
              <IconFileText size={20} color="var(--mantine-color-nuvo-5)" style={{ flexShrink: 0 }} />
              <Stack gap={0} style={{ minWidth: 0 }}>
                <Text size="xs" c="dimmed">
                  {translate(artifact.kind === 'report' ? 'Report ready' : 'Document ready')}
                </Text>
                <Text size="sm" fw={600} lineClamp={2}>
                  <ServiceText>{artifact.title}</ServiceText>
                </Text>
              </Stack>
            </Group>
            <Button
              size="xs"
              variant="light"
              style={{ flexShrink: 0 }}
              leftSection={<IconDownload size={14} />}
              onClick={() => void assistant.download()}
            >
              {translate('Download')} {artifact.format === 'docx' ? translate('Word') : 'PDF'}
            </Button>
          </Group>
        </Card>
      )}
      {disambiguation && (
        <Card withBorder radius="md" p="sm" data-testid="chooser">
          <Stack gap={6}>
            <Text fw={600} size="sm">
              {translate('Which "{name}"?', { name: isolate(disambiguation.name) })}
            </Text>
            <Text size="xs" c="dimmed">
              {translate('I found {n} clients with that name. Pick the right one:', { n: disambiguation.options.length })}
            </Text>
            {disambiguation.options.map((option) => (
              <Button key={option.id} size="xs" variant="light" justify="flex-start" onClick={() => assistant.pick(option.id)}>
                <ServiceText>{[option.displayName, option.clientId].filter(Boolean).join(' · ')}</ServiceText>
              </Button>
            ))}
            <Button size="xs" variant="subtle" color="gray" onClick={assistant.closeChooser}>
              {translate('Dismiss')}
            </Button>
          </Stack>
        </Card>
      )}
      {batch && (
        <Card withBorder radius="md" p="sm" data-testid="batch-picker">
          <Stack gap={6}>
            <Text fw={600} size="sm">
              {translate('Batch {type}', { type: isolate(batch.assessmentType) })}
            </Text>
            <ScrollArea.Autosize mah={160}>
              <Stack gap={4}>
                {batch.patients.map((patient) => (
                  <Checkbox
                    key={patient.id}
                    size="xs"
                    checked={batch.selected.includes(patient.id)}
                    onChange={() => assistant.toggleBatch(patient.id)}
                    label={<ServiceText>{patient.name || patient.clientId}</ServiceText>}
                  />
                ))}
              </Stack>
            </ScrollArea.Autosize>
            <Group gap="xs">
              <Button size="xs" disabled={batch.selected.length === 0} onClick={() => void assistant.sendBatch(false)}>
                {translate('Send to {n}', { n: batch.selected.length })}
              </Button>
              <Button size="xs" variant="light" disabled={batch.selected.length === 0} onClick={() => void assistant.sendBatch(true)}>
                {translate('Send in background')}
              </Button>
              <Button size="xs" variant="subtle" color="gray" onClick={assistant.closeBatch}>
                {translate('Cancel')}
              </Button>
            </Group>
          </Stack>
        </Card>
      )}
    </>
  );
}

export function ErrorLine({ assistant }: { assistant: Assistant }) {
  if (!assistant.state.error) return null;
  return (
    <Alert color="red" variant="light" p="xs" withCloseButton onClose={assistant.dismissError} data-testid="assistant-error">
      <Text size="xs">{assistant.state.error}</Text>
    </Alert>
  );
}

export function Streaming({ assistant }: { assistant: Assistant }) {
  const { streaming, waiting } = assistant.state;
  if (!waiting) return null;
  return (
    <Paper radius="lg" px="sm" py={6} withBorder maw="95%" data-testid="streaming">
      {streaming ? <Markdown>{streaming}</Markdown> : <Loader size="xs" type="dots" />}
    </Paper>
  );
}
