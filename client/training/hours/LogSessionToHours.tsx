import { Alert, Button, Group, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { addEntry, fetchProfile, hoursKeys } from './api';
import { localToday, sessionEntry, type SignedSession } from './hours.logic';
import type { HoursEntry } from './types';

/**
 * "Log this session to your Hours?" offered after a note is signed; shows nothing when the
 * clinician's log has no categories. For the note page of trainees and associates.
 */
export default function LogSessionToHours({ session, onLogged }: { session: SignedSession; onLogged?: (entry: HoursEntry) => void }) {
  const today = localToday();
  const profile = useQuery({ queryKey: hoursKeys.profile(today), queryFn: ({ signal }) => fetchProfile(today, signal), retry: false });
  const [state, setState] = useState<{ kind: 'idle' | 'saving' | 'done' } | { kind: 'error'; text: string }>({ kind: 'idle' });
  if (!profile.data || profile.data.categories.length === 0) return null;
  if (state.kind === 'done') return <Text c="teal">{translate('✓ Logged to your Hours')}</Text>;

  const log = async () => {
    const fields = sessionEntry(profile.data.categories, session, today);
    if (!fields) return;
    setState({ kind: 'saving' });
    try {
      const { entry } = await addEntry(fields);
      setState({ kind: 'done' });
      onLogged?.(entry);
    } catch (error) {
      setState({ kind: 'error', text: error instanceof Error ? error.message : translate('Could not save the entry.') });
    }
  };

  return (
    <Alert color="blue" variant="light" data-testid="log-session-to-hours">
      <Group justify="space-between">
        <Text size="sm">{translate('Log this session to your Hours?')}</Text>
        <Button size="xs" onClick={() => void log()} loading={state.kind === 'saving'}>
          {translate('Log to Hours')}
        </Button>
      </Group>
      {state.kind === 'error' && (
        <Text size="sm" c="red" mt="xs">
          {state.text}
        </Text>
      )}
    </Alert>
  );
}
