import { Alert, Button, Group, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { RequestError } from '../../api/errors';
import { phrase, translate } from '../../i18n';
import { SettingsCard } from '../cards';
import { generateDemoPatient, type DemoPatient } from './api';

const FALLBACK = 'Something went wrong';

/** The service's own sentence after "Error:", or the fallback when it gave none or could not be reached. */
export function demoFailure(failure: unknown): string {
  const text = failure instanceof Error ? failure.message : '';
  if (!text || text === translate(FALLBACK) || (failure instanceof RequestError && failure.status === 0)) return translate(FALLBACK);
  return `${translate('Error:')} ${text}`;
}

/** A made-up client to try the chart, notes and outcomes on. */
export function DemoPatientCard() {
  const queryClient = useQueryClient();
  const [busy, setBusy] = useState(false);
  const [made, setMade] = useState<DemoPatient | null>(null);
  const [error, setError] = useState<string | null>(null);

  const generate = async () => {
    setBusy(true);
    setError(null);
    setMade(null);
    try {
      setMade(await generateDemoPatient());
      // Lists that name clients read the new one the next time they show.
      void queryClient.invalidateQueries();
    } catch (failure) {
      setError(demoFailure(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsCard
      title={phrase('Demo patient')}
      description={phrase('Try Nuvo on a made-up client: a randomized chart with notes, assessments, an alert and upcoming appointments.')}
    >
      {made ? (
        <Alert color="teal" variant="light" title={translate('Demo client created')}>
          <Stack gap="sm">
            <Text size="sm">
              {translate('{name} was added to your clients.', { name: made.display_name || made.client_id || `#${made.id}` })}
            </Text>
            <Group gap="xs">
              <Button size="xs" component={Link} to={`/patients/${made.id}`}>
                {translate('View in Patients')}
              </Button>
              <Button size="xs" variant="light" component={Link} to={`/outcomes?patient=${made.id}`}>
                {translate('View Outcomes')}
              </Button>
              <Button size="xs" variant="default" onClick={() => void generate()} loading={busy}>
                {translate('Generate Another')}
              </Button>
            </Group>
          </Stack>
        </Alert>
      ) : error ? (
        <Group justify="space-between">
          <Text size="sm" c="red" role="alert">
            {error}
          </Text>
          <Button variant="light" onClick={() => void generate()} loading={busy}>
            {translate('Try again')}
          </Button>
        </Group>
      ) : (
        <Group justify="flex-end">
          <Button onClick={() => void generate()} loading={busy}>
            {translate('Generate Demo Patient')}
          </Button>
        </Group>
      )}
    </SettingsCard>
  );
}
