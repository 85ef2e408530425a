import { Badge, Button, Card, Group, Loader, SimpleGrid, Stack, Text } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { cloneShared, fetchCohort, planKeys } from './api';
import { concernLabel } from './plan.logic';

/** Templates peers in the same training program share. */
export function CohortFeed() {
  const queryClient = useQueryClient();
  const feed = useQuery({ queryKey: planKeys.cohort, queryFn: ({ signal }) => fetchCohort(signal) });
  const clone = useMutation({ mutationFn: cloneShared, onSuccess: () => void queryClient.invalidateQueries({ queryKey: planKeys.all }) });
  if (feed.isPending) return <Loader size="sm" aria-label={translate('Loading…')} />;
  if (feed.isError)
    return (
      <Text size="sm" c="red" role="alert">
        {feed.error.message}
      </Text>
    );
  if (feed.data.reason === 'no_program_set')
    return (
      <Text size="sm" c="dimmed">
        <Link to="/settings">{translate('Add your training program in Settings')}</Link>
      </Text>
    );
  if (feed.data.templates.length === 0)
    return (
      <Text size="sm" c="dimmed">
        {translate('No templates shared by your cohort yet.')}
      </Text>
    );
  return (
    <SimpleGrid cols={{ base: 1, md: 2 }} spacing="sm">
      {feed.data.templates.map((item) => (
        <Card key={item.template_id} withBorder radius="md" padding="md">
          <Stack gap={6}>
            <Group gap={6}>
              <Badge variant="light" color="grape">
                {translate('Cohort')}
              </Badge>
              <Badge variant="light" color="gray">
                {concernLabel(item.presenting_concern)}
              </Badge>
              {item.discipline && <Text size="xs">{item.discipline.toUpperCase()}</Text>}
            </Group>
            <Text fw={600}>
              <ServiceText>{item.name}</ServiceText>
            </Text>
            <Text size="xs" c="dimmed">
              {translate(item.clone_count === 1 ? '{n} clinician uses this' : '{n} clinicians use this', { n: item.clone_count })}
              {item.apply_count > 0 &&
                ` · ${translate(item.apply_count === 1 ? 'Applied {n} time' : 'Applied {n} times', { n: item.apply_count })}`}
            </Text>
            <Text size="xs" c="dimmed">
              {translate('Shared by {name} · {program} · {phases} phases · {goals} goals', {
                name: item.shared_by_name,
                program: item.training_program ?? '',
                phases: item.phase_count,
                goals: item.goal_count,
              })}
            </Text>
            <Group gap="xs">
              <Button
                size="xs"
                variant="default"
                component={Link}
                to={`/treatment-plan-templates/shared/${encodeURIComponent(item.share_token)}`}
              >
                {translate('View')}
              </Button>
              <Button
                size="xs"
                variant="light"
                disabled={item.already_cloned}
                loading={clone.isPending && clone.variables === item.share_token}
                onClick={() => clone.mutate(item.share_token)}
              >
                {item.already_cloned ? translate('In your templates') : translate('Save to my templates')}
              </Button>
            </Group>
          </Stack>
        </Card>
      ))}
      {clone.error && (
        <Text size="sm" c="red" role="alert">
          {clone.error.message}
        </Text>
      )}
    </SimpleGrid>
  );
}
