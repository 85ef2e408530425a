import { Alert, Badge, Button, Group, Paper, Select, Stack, Text, TextInput, Title } from '@mantine/core';
import { useState } from 'react';
import { ArchiveButton } from './ArchiveButton';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { DateField } from '../../core/ui/CalendarFields';
import { addSite, archiveSite, setTargetDate, updateSite } from './api';
import { resolveSite, SITE_SWATCH } from './hours.logic';
import { SITE_COLORS, type HoursSite, type SiteColor } from './types';

const COLOR_LABELS: Record<SiteColor, string> = {
  teal: phrase('Teal'),
  indigo: phrase('Indigo'),
  rose: phrase('Rose'),
  amber: phrase('Amber'),
  violet: phrase('Violet'),
  emerald: phrase('Emerald'),
  sky: phrase('Sky'),
  orange: phrase('Orange'),
};

function SiteRow({ site, onChanged, onError }: { site: HoursSite; onChanged(): void; onError(text: string): void }) {
  const [name, setName] = useState(site.name);
  const [color, setColor] = useState<SiteColor>(site.color);
  const [start, setStart] = useState(site.start_date ?? '');
  const changed = name !== site.name || color !== site.color || start !== (site.start_date ?? '');

  const save = async () => {
    try {
      await updateSite(site.id, { name: name.trim(), color, start_date: start || null });
      onChanged();
    } catch (failure) {
      onError(failureText(failure, phrase('Could not save this site.')));
    }
  };

  return (
    <Group gap="xs" wrap="nowrap" data-testid="site-row">
      <Badge circle size="sm" color={SITE_SWATCH[color]} aria-hidden>
        {' '}
      </Badge>
      <TextInput
        aria-label={translate('Site name')}
        value={name}
        onChange={(event) => setName(event.currentTarget.value)}
        style={{ flex: 1 }}
        maxLength={120}
      />
      <Select
        aria-label={translate('Color')}
        value={color}
        onChange={(value) => value && setColor(value as SiteColor)}
        data={SITE_COLORS.map((value) => ({ value, label: translate(COLOR_LABELS[value]) }))}
        allowDeselect={false}
        w={120}
      />
      <DateField aria-label={translate('Start date')} value={start} onChange={setStart} w={160} />
      <Button variant="light" onClick={() => void save()} disabled={!changed || name.trim() === ''}>
        {translate('Save')}
      </Button>
      <ArchiveButton
        name={site.name}
        archive={() => archiveSite(site.id)}
        failure={translate('Could not save this site.')}
        onArchived={onChanged}
        onError={onError}
      />
    </Group>
  );
}

/** Practicum and placement sites: added by name, then given a colour and the day each began. */
export function SitesPanel({ sites, onChanged }: { sites: HoursSite[]; onChanged(): void }) {
  const { prompt, dialogs } = useDialogs();
  const [error, setError] = useState<string | null>(null);

  const add = async () => {
    const typed = await prompt({ title: translate('Add site'), label: translate('Site name?') });
    if (!typed?.trim()) return;
    const choice = resolveSite(typed, sites);
    if (choice.kind !== 'new') {
      setError(translate('A site with this name is already in your log.'));
      return;
    }
    try {
      await addSite({ name: choice.name, color: choice.color });
      setError(null);
      onChanged();
    } catch (failure) {
      setError(failureText(failure, phrase('Could not save this site.')));
    }
  };

  return (
    <Paper withBorder p="md" radius="md">
      <Group justify="space-between" mb="xs">
        <Title order={4}>{translate('Sites')}</Title>
        <Button size="xs" variant="light" onClick={() => void add()}>
          {translate('Add site')}
        </Button>
      </Group>
      <Text size="sm" c="dimmed" mb="sm">
        {translate('Add your fieldwork / practicum sites with their start dates so totals respect when each began.')}
      </Text>
      <Stack gap="xs">
        {sites.length === 0 && <Text c="dimmed">{translate('No sites yet.')}</Text>}
        {sites.map((site) => (
          <SiteRow key={`${site.id}-${site.name}-${site.color}-${site.start_date}`} site={site} onChanged={onChanged} onError={setError} />
        ))}
      </Stack>
      {error && (
        <Alert color="red" mt="sm" role="alert">
          {error}
        </Alert>
      )}
      {dialogs}
    </Paper>
  );
}

/** The optional day all required hours should be done by; the pace projection measures against it. */
export function TargetDatePanel({ value, onChanged }: { value: string | null; onChanged(): void }) {
  const [date, setDate] = useState(value ?? '');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const send = async (next: string) => {
    setBusy(true);
    try {
      await setTargetDate(next);
      setError(null);
      setDate(next);
      onChanged();
    } catch (failure) {
      setError(failureText(failure, phrase('Could not save the target date.')));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Paper withBorder p="md" radius="md" data-testid="target-date">
      <Title order={4} mb="xs">
        {translate('Target completion date')}
      </Title>
      <Text size="sm" c="dimmed" mb="sm">
        {translate('Optional, when you\'d like to be done with all required hours. Powers the "you\'re behind on X" pace projection.')}
      </Text>
      <Group gap="xs" align="flex-end">
        <DateField aria-label={translate('Target completion date')} value={date} onChange={setDate} w={180} />
        <Button variant="light" loading={busy} disabled={date === (value ?? '')} onClick={() => void send(date)}>
          {translate('Save')}
        </Button>
        {value && (
          <Button variant="subtle" color="gray" disabled={busy} onClick={() => void send('')}>
            {translate('Clear')}
          </Button>
        )}
      </Group>
      {error && (
        <Alert color="red" mt="sm" role="alert">
          {error}
        </Alert>
      )}
    </Paper>
  );
}
