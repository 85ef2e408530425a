import { Button, Card, Group, Loader, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { Link, useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { cloneShared, fetchShared, planKeys } from './api';
import { TemplateStructureView } from './TemplateStructureView';

/** A template shared by read-only link: who shared it, its structure, and saving a copy. */
export default function SharedTemplate() {
  const token = useParams().token ?? '';
  const queryClient = useQueryClient();
  const shared = useQuery({ queryKey: planKeys.shared(token), queryFn: ({ signal }) => fetchShared(token, signal), retry: false });
  const clone = useMutation({
    mutationFn: () => cloneShared(token),
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: planKeys.all }),
  });
  if (shared.isPending) return <Loader size="sm" aria-label={translate('Loading…')} />;
  if (shared.isError) return <LoadFailed message={shared.error.message} onRetry={() => void shared.refetch()} />;
  const { template, source, is_owner: isOwner, already_cloned: alreadyCloned } = shared.data;
  const saved = alreadyCloned || clone.isSuccess;
  return (
    <Stack gap="md" maw={900} mx="auto" w="100%">
      <Text size="xs" tt="uppercase" c="dimmed" fw={600}>
        {translate('Shared template')}
      </Text>
      <Title order={2}>
        <ServiceText>{template.name}</ServiceText>
      </Title>
      <Text size="sm" c="dimmed">
        {source.training_program
          ? translate('Shared by {name} from {program}', { name: source.display_name, program: source.training_program })
          : translate('Shared by {name}', { name: source.display_name })}
      </Text>
      {isOwner && <Text size="sm">{translate('This is your template.')}</Text>}
      <Group gap="xs">
        {!isOwner && (
          <Button disabled={saved} loading={clone.isPending} onClick={() => clone.mutate()}>
            {saved ? translate('Already in your templates') : translate('Save to my templates')}
          </Button>
        )}
        <Button variant="default" component={Link} to="/treatment-plan-templates">
          {translate('Go to template library')}
        </Button>
      </Group>
      {clone.error && (
        <Text size="sm" c="red" role="alert">
          {clone.error.message}
        </Text>
      )}
      <Card withBorder radius="md" padding="lg">
        {template.description && (
          <Text size="sm" mb="sm">
            <ServiceText>{template.description}</ServiceText>
          </Text>
        )}
        <TemplateStructureView structure={template.structure_json} />
      </Card>
    </Stack>
  );
}
