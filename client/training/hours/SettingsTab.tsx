import { Alert, Button, Group, NumberInput, Paper, Select, Stack, Text, TextInput, Title } from '@mantine/core';
import { useState } from 'react';
import { ArchiveButton } from './ArchiveButton';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { downloadAuthenticated } from '../../core/lib/download';
import { addCategory, archiveCategory, updateCategory } from './api';
import { BUCKET_LABELS } from './hours.logic';
import { ShareLinks } from './ShareLinks';
import { SitesPanel, TargetDatePanel } from './SitesPanel';
import { BUCKETS, type HoursCategory, type HoursSite, type ShareLink } from './types';

function CategoryRow({ category, onChanged, onError }: { category: HoursCategory; onChanged(): void; onError(text: string): void }) {
  const [name, setName] = useState(category.name);
  const [goal, setGoal] = useState<number | ''>(category.goal_hours ?? '');
  const [type, setType] = useState<string>(category.goal_type ?? 'none');
  const changed = name !== category.name || goal !== (category.goal_hours ?? '') || type !== (category.goal_type ?? 'none');

  const save = async () => {
    try {
      await updateCategory(category.id, {
        name: name.trim(),
        goal_hours: goal === '' ? null : goal,
        goal_type: type === 'min' || type === 'max' ? type : null,
      });
      onChanged();
    } catch (failure) {
      onError(failure instanceof Error ? failure.message : translate('Could not save this category.'));
    }
  };

  return (
    <Group gap="xs" wrap="nowrap">
      <TextInput aria-label={translate('Name')} value={name} onChange={(event) => setName(event.currentTarget.value)} style={{ flex: 1 }} />
      <NumberInput
        aria-label={translate('Goal (hours)')}
        placeholder={translate('Goal (hours)')}
        value={goal}
        min={0}
        step={1}
        allowDecimal={false}
        onChange={(value) => setGoal(value === '' ? '' : Number(value))}
        w={120}
      />
      <Select
        aria-label={translate('Goal type')}
        value={type}
        onChange={(value) => setType(value ?? 'none')}
        data={[
          { value: 'none', label: translate('No target') },
          { value: 'min', label: translate('Minimum') },
          { value: 'max', label: translate('Maximum') },
        ]}
        w={140}
      />
      <Button variant="light" onClick={() => void save()} disabled={!changed || name.trim() === ''}>
        {translate('Save')}
      </Button>
      <ArchiveButton
        name={category.name}
        archive={() => archiveCategory(category.id)}
        failure={translate('Could not save this category.')}
        onArchived={onChanged}
        onError={onError}
      />
    </Group>
  );
}

/** Categories and goals, share links, and export. */
export function SettingsTab({
  categories,
  sites,
  targetDate,
  shareLinks,
  onChanged,
  showShare,
}: {
  categories: HoursCategory[];
  sites: HoursSite[];
  targetDate: string | null;
  shareLinks: ShareLink[];
  onChanged(): void;
  showShare: boolean;
}) {
  const { prompt, dialogs } = useDialogs();
  const [error, setError] = useState<string | null>(null);

  const add = async () => {
    const name = await prompt({ title: translate('+ Add'), label: translate('Category name?') });
    if (!name?.trim()) return;
    try {
      await addCategory(name.trim());
      onChanged();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not save this category.'));
    }
  };

  return (
    <Stack gap="md">
      <Paper withBorder p="md" radius="md">
        <Group justify="space-between" mb="sm">
          <Title order={4}>{translate('Categories and goals')}</Title>
          <Button size="xs" variant="light" onClick={() => void add()}>
            {translate('+ Add')}
          </Button>
        </Group>
        <Stack gap="md">
          {BUCKETS.map((bucket) => {
            const rows = categories.filter((category) => category.bucket === bucket).sort((a, b) => a.sort_order - b.sort_order);
            if (rows.length === 0) return null;
            return (
              <Stack key={bucket} gap="xs">
                <Text size="sm" fw={600} c="dimmed">
                  {translate(BUCKET_LABELS[bucket].label)}
                </Text>
                {rows.map((category) => (
                  <CategoryRow
                    key={`${category.id}-${category.name}-${category.goal_hours}-${category.goal_type}`}
                    category={category}
                    onChanged={onChanged}
                    onError={setError}
                  />
                ))}
              </Stack>
            );
          })}
        </Stack>
        {error && (
          <Alert color="red" mt="sm" role="alert">
            {error}
          </Alert>
        )}
      </Paper>
      <SitesPanel sites={sites} onChanged={onChanged} />
      <TargetDatePanel key={targetDate ?? ''} value={targetDate} onChanged={onChanged} />
      {showShare ? (
        <ShareLinks links={shareLinks} onChanged={onChanged} />
      ) : (
        <Text c="dimmed">{translate('Supervisor share links live in desktop Settings.')}</Text>
      )}
      <ExportPanel />
      {dialogs}
    </Stack>
  );
}

/** Files the service makes, fetched with the session's credentials and saved. */
export function ExportPanel() {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const save = async (path: string, name: string) => {
    setBusy(path);
    setError(await downloadAuthenticated(path, name, translate('Download failed.')));
    setBusy(null);
  };
  return (
    <Paper withBorder p="md" radius="md">
      <Title order={4} mb="sm">
        {translate('Export')}
      </Title>
      <Stack gap="sm">
        <Group justify="space-between" wrap="nowrap">
          <Text size="sm">
            {translate(
              'Styled month, by, month with subtotals + per-category goals. The shape supervisors recognize from spreadsheet trackers.',
            )}
          </Text>
          <Button
            variant="default"
            onClick={() => void save('/hours/export.html', 'hours-summary.html')}
            loading={busy === '/hours/export.html'}
          >
            {translate('Printable summary')}
          </Button>
        </Group>
        <Group justify="space-between" wrap="nowrap">
          <Text size="sm">
            {translate('Full data export for Excel or Google Sheets. Every entry with category, site, date, hours, title, note.')}
          </Text>
          <Button variant="default" onClick={() => void save('/hours/export.csv', 'hours-log.csv')} loading={busy === '/hours/export.csv'}>
            CSV
          </Button>
        </Group>
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
      </Stack>
    </Paper>
  );
}
