import { Button, CopyButton, FileInput, Group, Select, Stack, Switch, Text, TextInput } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { changeFeed, fetchClients, fetchFeed, importCalendar, scheduleKeys, type FeedState } from './api';
import { Note, Section, bad } from './settingsSection';

/** The private calendar feed and importing a calendar file. */
export function FeedSection() {
  const queryClient = useQueryClient();
  const feed = useQuery({ queryKey: scheduleKeys.feed, queryFn: fetchFeed });
  const clients = useQuery({ queryKey: scheduleKeys.clients, queryFn: fetchClients });
  const dialogs = useDialogs();
  const [note, setNote] = useState<Note>(null);
  const [file, setFile] = useState<File | null>(null);
  const [client, setClient] = useState<string | null>(null);
  const change = async (method: 'POST' | 'PATCH' | 'DELETE', body?: Record<string, unknown>) => {
    try {
      const next = await changeFeed(method, body);
      // The service keeps no copy of the address: keep the one it just showed for this visit.
      queryClient.setQueryData<FeedState>(scheduleKeys.feed, (current) => ({ ...next, url: next.url ?? current?.url ?? null }));
      setNote(null);
    } catch (error) {
      setNote(bad(error, 'Could not update the calendar feed'));
    }
  };
  const runImport = async () => {
    if (!client) return setNote({ text: translate('Pick which client these sessions belong to.'), color: 'red' });
    if (!file) return setNote({ text: translate('Choose an .ics file to import.'), color: 'red' });
    if (file.size > 10 * 1024 * 1024) return setNote({ text: translate('File must be under 10 MB.'), color: 'red' });
    try {
      const result = await importCalendar(file, Number(client));
      const parts = [translate('Imported {count} appointment(s).', { count: result.imported_count })];
      if (result.skipped_count > 0) parts.push(translate('{count} skipped (already imported).', { count: result.skipped_count }));
      parts.push(translate('All imported sessions were linked to the selected client. Open the schedule to review or reschedule them.'));
      setNote({ text: parts.join(' '), color: 'teal' });
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.items });
    } catch (error) {
      setNote(bad(error, 'Import failed'));
    }
  };
  return (
    <Section title={translate('Calendar feed and import')}>
      {dialogs.dialogs}
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate(
            'Subscribe from your phone or calendar program. Clients show as initials unless you choose names. Anyone with the address can read it; get a new one if it leaks.',
          )}
        </Text>
        {feed.data?.enabled ? (
          <>
            {feed.data.url ? (
              <Group gap="xs" align="flex-end">
                <TextInput readOnly value={feed.data.url} style={{ flex: 1 }} label={translate('Feed address')} data-testid="feed-url" />
                <CopyButton value={feed.data.url}>
                  {({ copied, copy }) => (
                    <Button size="xs" variant="default" onClick={copy}>
                      {copied ? translate('Copied!') : translate('Copy')}
                    </Button>
                  )}
                </CopyButton>
              </Group>
            ) : (
              <Text size="sm" data-testid="feed-on">
                {translate('The feed is on. Its address is shown only when it is made; get a new address to see one again.')}
              </Text>
            )}
            <Switch
              label={translate('Show client names in the feed')}
              checked={feed.data.show_names === true}
              onChange={(e) => void change('PATCH', { show_names: e.currentTarget.checked })}
            />
            <Group>
              <Button
                size="xs"
                variant="default"
                onClick={async () => {
                  if (
                    await dialogs.confirm({
                      title: translate('New address'),
                      message: translate('Calendars subscribed to the old address will stop updating.'),
                    })
                  )
                    void change('POST');
                }}
              >
                {translate('Get a new address')}
              </Button>
              <Button size="xs" color="red" variant="subtle" onClick={() => void change('DELETE')}>
                {translate('Turn off the feed')}
              </Button>
            </Group>
          </>
        ) : (
          <Group>
            <Button size="xs" onClick={() => void change('POST')}>
              {translate('Turn on the calendar feed')}
            </Button>
          </Group>
        )}
        <Group align="flex-end">
          <Select
            label={translate('Client')}
            placeholder={translate('Select a client...')}
            data={(clients.data ?? []).map((c) => ({ value: String(c.id), label: c.name }))}
            value={client}
            onChange={setClient}
            searchable
          />
          <FileInput
            label={translate('Calendar file (.ics)')}
            accept=".ics,text/calendar"
            value={file}
            onChange={setFile}
            clearable
            w={240}
          />
          <Button size="xs" onClick={() => void runImport()}>
            {translate('Import')}
          </Button>
        </Group>
        <Note note={note} />
      </Stack>
    </Section>
  );
}
