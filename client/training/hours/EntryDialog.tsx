import { Autocomplete, Button, Modal, NumberInput, Select, SimpleGrid, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useEffect, useMemo, useState } from 'react';
import { translate } from '../../core/i18n';
import { addSite } from './api';
import { BUCKET_LABELS, hoursFromTimes, resolveSite } from './hours.logic';
import { BUCKETS, type EntryFields, type HoursCategory, type HoursSite } from './types';
import { isolate, plainDirection } from '../../core/lib/bidi';
import { formatCalendarDate } from '../../core/lib/dates';
import { DateField, TimeField } from '../../core/ui/CalendarFields';
import { DialogFooter } from '../../core/ui/DialogFooter';

export interface EntryDraft {
  entry_date: string;
  category_id: number | null;
  hours: number | '';
  title: string;
  note: string;
  provider: string;
  start_time: string;
  end_time: string;
  /** The site as typed; resolved to a site (or a new one) on save. */
  site: string;
  /** The site the entry is filed under now, which may since have been archived. */
  own_site: { id: number; name: string } | null;
}

export function emptyDraft(date: string, categoryId: number | null): EntryDraft {
  return {
    entry_date: date,
    category_id: categoryId,
    hours: '',
    title: '',
    note: '',
    provider: '',
    start_time: '',
    end_time: '',
    site: '',
    own_site: null,
  };
}

export function draftOf(fields: Partial<EntryFields> & { entry_date: string }, siteName?: string | null): EntryDraft {
  const own = fields.site_id !== null && fields.site_id !== undefined && siteName ? { id: fields.site_id, name: siteName } : null;
  return {
    site: own?.name ?? '',
    own_site: own,
    entry_date: fields.entry_date,
    category_id: fields.category_id ?? null,
    hours: fields.hours ?? '',
    title: fields.title ?? '',
    note: fields.note ?? '',
    provider: fields.provider ?? '',
    start_time: fields.start_time ?? '',
    end_time: fields.end_time ?? '',
  };
}

/** Category choices grouped by bucket, in display order. */
export function categoryGroups(categories: HoursCategory[]) {
  return BUCKETS.map((bucket) => ({
    group: translate(BUCKET_LABELS[bucket].label),
    items: categories
      .filter((category) => category.bucket === bucket)
      .sort((a, b) => a.sort_order - b.sort_order)
      .map((category) => ({ value: String(category.id), label: plainDirection(category.name) })),
  })).filter((group) => group.items.length > 0);
}

interface EntryDialogProps {
  opened: boolean;
  editing: boolean;
  initial: EntryDraft;
  categories: HoursCategory[];
  sites: HoursSite[];
  onClose(): void;
  /** Resolves to an error sentence, or null when saved. */
  onSave(fields: EntryFields): Promise<string | null>;
}

/** "Log hours" / "Edit entry": one session or activity. */
export function EntryDialog({ opened, editing, initial, categories, sites, onClose, onSave }: EntryDialogProps) {
  const [draft, setDraft] = useState(initial);
  const [error, setError] = useState<string | null>(null);
  const [autoFilled, setAutoFilled] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (opened) {
      setDraft(initial);
      setError(null);
      setAutoFilled(false);
    }
  }, [opened, initial]);

  const groups = useMemo(() => categoryGroups(categories), [categories]);
  const siteNames = useMemo(() => sites.map((site) => plainDirection(site.name)), [sites]);
  const siteChoice = resolveSite(draft.site, sites, draft.own_site);
  const chosenSite = siteChoice.kind === 'existing' ? sites.find((site) => site.id === siteChoice.id) : undefined;
  const beforeStart = chosenSite?.start_date && draft.entry_date && draft.entry_date < chosenSite.start_date ? chosenSite.start_date : null;
  const category = categories.find((entry) => entry.id === draft.category_id);
  const set = (change: Partial<EntryDraft>) => setDraft((current) => ({ ...current, ...change }));

  const setTime = (change: Partial<EntryDraft>) => {
    const next = { ...draft, ...change };
    const filled = hoursFromTimes(next.start_time, next.end_time);
    setDraft(filled === null ? next : { ...next, hours: filled });
    setAutoFilled(filled !== null);
  };

  const save = async () => {
    if (draft.category_id === null || draft.hours === '' || !(Number(draft.hours) > 0)) {
      setError(translate('Hours and category are required.'));
      return;
    }
    if (Number(draft.hours) > 24) {
      setError(translate('Hours must be more than 0 and at most 24.'));
      return;
    }
    setSaving(true);
    const choice = resolveSite(draft.site, sites, draft.own_site);
    let siteId: number | null = choice.kind === 'existing' ? choice.id : null;
    if (choice.kind === 'new') {
      try {
        siteId = (await addSite({ name: choice.name, color: choice.color })).id;
      } catch (failure) {
        setSaving(false);
        setError(failure instanceof Error && failure.message ? failure.message : translate('Could not save this site.'));
        return;
      }
      // Remembered for the retry should the entry itself not save.
      set({ own_site: { id: siteId, name: choice.name } });
    }
    const fields: EntryFields = {
      entry_date: draft.entry_date,
      category_id: draft.category_id,
      hours: Number(draft.hours),
      title: draft.title.trim(),
      note: draft.note.trim(),
      provider: category?.bucket === 'training' ? draft.provider.trim() : '',
      ...(draft.start_time ? { start_time: draft.start_time } : {}),
      ...(draft.end_time ? { end_time: draft.end_time } : {}),
      site_id: siteId,
    };
    const problem = await onSave(fields);
    setSaving(false);
    if (problem) setError(problem);
  };

  return (
    <Modal opened={opened} onClose={onClose} title={editing ? translate('Edit entry') : translate('Log hours')} size="lg">
      <Stack gap="sm">
        <SimpleGrid cols={{ base: 1, sm: 2 }}>
          <DateField label={translate('Date')} value={draft.entry_date} onChange={(entry_date) => set({ entry_date })} required />
          <Select
            label={translate('Category')}
            data={groups}
            value={draft.category_id === null ? null : String(draft.category_id)}
            onChange={(value) => set({ category_id: value ? Number(value) : null })}
            searchable
            required
            data-testid="entry-category"
          />
        </SimpleGrid>
        <Autocomplete
          label={translate('Site')}
          placeholder={translate('Optional')}
          data={siteNames}
          value={draft.site}
          onChange={(site) => set({ site })}
          maxLength={120}
          description={
            siteChoice.kind === 'new'
              ? translate('"{name}" will be saved as a new site for future entries.', { name: isolate(siteChoice.name) })
              : beforeStart
                ? translate('This day is before the site began ({date}), so these hours will not count toward its total.', {
                    date: formatCalendarDate(beforeStart),
                  })
                : undefined
          }
          data-testid="entry-site"
        />
        <SimpleGrid cols={{ base: 3 }}>
          <TimeField label={translate('Start')} value={draft.start_time} onChange={(start_time) => setTime({ start_time })} />
          <TimeField label={translate('End')} value={draft.end_time} onChange={(end_time) => setTime({ end_time })} />
          <NumberInput
            label={translate('Hours')}
            min={0.25}
            max={24}
            // Kept as typed, so the check on save can say that 30 hours is not a day's work.
            clampBehavior="none"
            step={0.25}
            decimalScale={2}
            value={draft.hours}
            onChange={(value) => {
              set({ hours: value === '' ? '' : Number(value) });
              setAutoFilled(false);
            }}
            required
          />
        </SimpleGrid>
        {autoFilled && (
          <Text size="xs" c="dimmed">
            {translate('Auto-filled from your start + end time. Edit if needed.')}
          </Text>
        )}
        <TextInput
          label={translate('Title')}
          value={draft.title}
          onChange={(event) => set({ title: event.currentTarget.value })}
          maxLength={200}
        />
        {category?.bucket === 'training' && (
          <TextInput
            label={translate('Provider')}
            description={translate('(CE provider / presenter)')}
            value={draft.provider}
            onChange={(event) => set({ provider: event.currentTarget.value })}
            maxLength={200}
          />
        )}
        <Textarea
          label={translate('Note')}
          value={draft.note}
          onChange={(event) => set({ note: event.currentTarget.value })}
          autosize
          minRows={2}
          maxLength={4000}
        />
        <DialogFooter error={error} onCancel={onClose}>
          <Button onClick={() => void save()} loading={saving}>
            {translate('Save')}
          </Button>
        </DialogFooter>
      </Stack>
    </Modal>
  );
}
