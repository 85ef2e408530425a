import { Alert, Button, Group, Loader, Paper, Radio, Stack, Tabs, Text, TextInput, Textarea } from '@mantine/core';
import { translate } from '../../core/i18n';
import { TABS } from './form';
import { RETENTION_CHOICES, type Retention, type SourceVerdict } from './review.logic';
import { type WorkspaceState } from './useWorkspace';

/** The generated draft: streaming, then its tabs to edit, review against source, and save. */
export function WorkspaceDraftPanel({ ws }: { ws: WorkspaceState }) {
  const {
    generating,
    heartbeat,
    streamed,
    output,
    editable,
    setEditable,
    activeTab,
    setActiveTab,
    sessionType,
    copied,
    copy,
    generate,
    reviewSource,
    checking,
    verdict,
    retention,
    setRetention,
    retentionReason,
    setRetentionReason,
    saveToChart,
    saving,
    linkedPatientId,
    therapist,
  } = ws;
  const trainee = therapist?.credential_type === 'trainee';
  const tabs = TABS[sessionType === 'intake' ? 'intake' : 'ongoing'];
  const saveLabel = linkedPatientId
    ? translate(trainee ? 'Save to Nuvo chart' : 'Save to client')
    : translate(trainee ? 'Save & create Nuvo chart' : 'Save & create client');
  return (
    <Paper withBorder radius="md" p="md" mih={420}>
      {generating || (streamed && !output) ? (
        <Stack gap="xs" data-testid="streaming">
          <Group gap="xs">
            {generating && <Loader size="xs" />}
            <Text size="sm" c="dimmed">
              {generating
                ? translate(heartbeat || streamed ? 'Drafting your note…' : 'Sending your notes to Nuvo…')
                : translate('The draft stopped before it finished. Generate again to complete it.')}
            </Text>
          </Group>
          <Text style={{ whiteSpace: 'pre-wrap' }} size="sm">
            {streamed}
          </Text>
        </Stack>
      ) : editable ? (
        <Stack gap="sm">
          <Tabs value={activeTab} onChange={(value) => value && setActiveTab(value)}>
            <Tabs.List>
              {tabs.map((tab) => (
                <Tabs.Tab key={tab.key} value={tab.key}>
                  {translate(tab.label)}
                </Tabs.Tab>
              ))}
            </Tabs.List>
            {tabs.map((tab) => (
              <Tabs.Panel key={tab.key} value={tab.key} pt="sm">
                <Textarea
                  aria-label={translate(tab.label)}
                  autosize
                  minRows={12}
                  value={editable[tab.key] ?? ''}
                  onChange={(e) => {
                    const value = e.currentTarget.value;
                    setEditable((current) => ({ ...current, [tab.key]: value }));
                  }}
                />
              </Tabs.Panel>
            ))}
          </Tabs>
          <Group gap="xs">
            <Button variant="default" size="xs" onClick={() => void copy()}>
              {copied ? translate('Copied!') : translate('Copy')}
            </Button>
            <Button variant="default" size="xs" onClick={() => void generate()} disabled={generating}>
              {translate('Regenerate')}
            </Button>
            <Button variant="light" size="xs" onClick={() => void reviewSource()} loading={checking}>
              {translate('Review against source')}
            </Button>
          </Group>
          {verdict && <SourceBox verdict={verdict} />}
          <Radio.Group
            label={translate('Verbatim transcript on save')}
            value={retention}
            onChange={(value) => setRetention(value as Retention)}
          >
            <Group gap="md" mt={4}>
              {RETENTION_CHOICES.map((choice) => (
                <Radio key={choice.value} value={choice.value} label={translate(choice.label)} size="xs" />
              ))}
            </Group>
          </Radio.Group>
          {retention === 'retained' && (
            <TextInput
              label={translate('Reason for retaining')}
              value={retentionReason}
              onChange={(e) => setRetentionReason(e.currentTarget.value)}
            />
          )}
          <Group justify="flex-end">
            <Button onClick={() => void saveToChart()} loading={saving} data-testid="save-note">
              {saveLabel}
            </Button>
          </Group>
        </Stack>
      ) : (
        <Stack align="center" justify="center" mih={380} gap="xs">
          <Text fw={600}>{translate('Your draft appears here')}</Text>
          <Text size="sm" c="dimmed" ta="center" maw={420}>
            {translate('Type, dictate, record or upload the session, then generate. Nothing is saved to the chart until you save it.')}
          </Text>
        </Stack>
      )}
    </Paper>
  );
}

function SourceBox({ verdict }: { verdict: SourceVerdict }) {
  return (
    <Alert color={verdict.tone} title={translate('Source-grounded review')} data-testid="source-check" data-tone={verdict.tone}>
      <Stack gap={4}>
        {verdict.summary && <Text size="sm">{verdict.summary}</Text>}
        <Text size="xs" c="dimmed">
          {verdict.comparedWith
            ? translate('Compared with {source}', { source: verdict.comparedWith })
            : translate('No source was attached to this check.')}
        </Text>
        {verdict.findings.length ? (
          verdict.findings.map((finding, i) => (
            <Text key={i} size="sm">
              {finding}
            </Text>
          ))
        ) : (
          <Text size="sm">{translate('No unsupported or conflicting claims were detected.')}</Text>
        )}
      </Stack>
    </Alert>
  );
}
