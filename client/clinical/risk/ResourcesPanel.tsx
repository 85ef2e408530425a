import { Alert, Badge, Button, Group, SimpleGrid, Stack, Text, TextInput, Textarea, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { PhoneNumber } from '../../core/ui/PhoneNumber';
import { fetchResources, riskKeys, saveResources } from './api';
import { RESOURCE_FIELDS } from './labels';
import { LoadError, Loading, RiskNotice } from './shared';

/** The client's own local crisis resources; 988 shows even when none load. */
export function ResourcesPanel({ patientId }: { patientId: number }) {
  const query = useQuery({ queryKey: riskKeys.resources(patientId), queryFn: ({ signal }) => fetchResources(patientId, signal) });
  const queryClient = useQueryClient();
  const [resources, setResources] = useState<Record<string, string>>({});
  const [state, setState] = useState('');
  const [saved, setSaved] = useState(false);
  useEffect(() => {
    if (query.data) {
      setResources(query.data.resources ?? {});
      setState(query.data.residence_state ?? '');
    }
  }, [query.data]);
  const save = useMutation({
    mutationFn: () => saveResources(patientId, { resources, residence_state: state }),
    onSuccess: async () => {
      setSaved(true);
      await queryClient.invalidateQueries({ queryKey: riskKeys.resources(patientId) });
    },
  });
  const national = query.data?.national_default?.value || '988';
  return (
    <Stack gap="md" data-testid="resources-panel">
      <Title order={3}>{translate('Local Resources')}</Title>
      <Alert color="blue" variant="light">
        {translate("Dialing 911 reaches your area, not your client's. These are theirs.")}
      </Alert>
      <Group gap="xs">
        <PhoneNumber number={national} />
        <Text size="sm">{translate('— Suicide & Crisis Lifeline works nationwide and always applies.')}</Text>
      </Group>
      {query.isPending ? (
        <Loading />
      ) : query.isError ? (
        <LoadError error={query.error} />
      ) : (
        <>
          <Group gap="xs">
            {query.data.stale && (
              <Badge color={query.data.verified_on ? 'orange' : 'gray'}>
                {query.data.verified_on ? translate('needs re-check') : translate('not set')}
              </Badge>
            )}
            {query.data.verified_on && (
              <Text size="sm">{translate('Last confirmed {date}', { date: formatCalendarDate(query.data.verified_on) })}</Text>
            )}
          </Group>
          <TextInput
            w={200}
            label={translate('State')}
            description={translate('Used to check your practice authorizations when booking.')}
            maxLength={2}
            value={state}
            onChange={(e) => setState(e.currentTarget.value.toUpperCase())}
          />
          <SimpleGrid cols={{ base: 1, sm: 2 }}>
            {RESOURCE_FIELDS.map(([key, label, hint]) =>
              key === 'notes' ? (
                <Textarea
                  key={key}
                  label={translate(label)}
                  description={translate(hint)}
                  autosize
                  minRows={2}
                  value={resources[key] ?? ''}
                  onChange={(e) => setResources({ ...resources, [key]: e.currentTarget.value })}
                />
              ) : (
                <TextInput
                  key={key}
                  label={translate(label)}
                  description={translate(hint)}
                  value={resources[key] ?? ''}
                  onChange={(e) => setResources({ ...resources, [key]: e.currentTarget.value })}
                />
              ),
            )}
          </SimpleGrid>
          {save.error && <LoadError error={save.error} />}
          {saved && !save.error && (
            <Text size="sm" c="teal">
              {translate('Saved and dated today.')}
            </Text>
          )}
          <Group>
            <Button onClick={() => save.mutate()} loading={save.isPending}>
              {translate('Save & mark checked today')}
            </Button>
          </Group>
        </>
      )}
      <RiskNotice />
    </Stack>
  );
}
