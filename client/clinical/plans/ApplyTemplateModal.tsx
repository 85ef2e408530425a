import { Anchor, Badge, Button, Card, Group, Loader, Modal, SimpleGrid, Stack, Tabs, Text, TextInput } from '@mantine/core';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { applyTemplate, fetchTemplates, planKeys } from './api';
import { concernLabel, disciplineLabel, filterTemplates } from './plan.logic';

export function ApplyTemplateModal({
  planId,
  opened,
  onClose,
  onApplied,
}: {
  planId: number | null;
  opened: boolean;
  onClose(): void;
  onApplied(): void;
}) {
  const { therapist } = useAuth();
  const discipline = typeof therapist?.discipline === 'string' ? therapist.discipline : '';
  const [scope, setScope] = useState<'system' | 'therapist'>('system');
  const [search, setSearch] = useState('');
  const list = useQuery({
    queryKey: planKeys.templates(scope, discipline, ''),
    queryFn: ({ signal }) => fetchTemplates({ scope, discipline }, signal),
    enabled: opened,
  });
  const apply = useMutation({
    mutationFn: (templateId: number) => {
      if (planId === null) throw new Error(translate('Create a treatment plan first, then apply a template.'));
      return applyTemplate(planId, templateId);
    },
    onSuccess: () => {
      onApplied();
      onClose();
    },
  });
  const templates = filterTemplates(list.data?.templates ?? [], search);
  return (
    <Modal opened={opened} onClose={onClose} title={translate('Apply treatment plan template')} size="xl">
      <Stack gap="sm">
        <Group justify="space-between" wrap="wrap" gap="xs">
          <Text size="sm" c="dimmed">
            {translate('Adds phase-scaffolded goals you can edit on this chart.')}
          </Text>
          <Anchor component={Link} to="/treatment-plan-templates" size="sm">
            {translate('Go to template library')}
          </Anchor>
        </Group>
        {planId === null && (
          <Text size="sm" c="orange">
            {translate('Create a treatment plan on this chart first, then apply a template.')}
          </Text>
        )}
        <Tabs value={scope} onChange={(v) => v && setScope(v as 'system' | 'therapist')}>
          <Tabs.List>
            <Tabs.Tab value="system">{translate('Nuvo library')}</Tabs.Tab>
            <Tabs.Tab value="therapist">{translate('My templates')}</Tabs.Tab>
          </Tabs.List>
        </Tabs>
        <TextInput placeholder={translate('Search templates')} value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
        {list.isPending && <Loader size="sm" aria-label={translate('Loading…')} />}
        {list.isError && (
          <Text size="sm" c="red" role="alert">
            {list.error.message}
          </Text>
        )}
        {list.isSuccess && templates.length === 0 && (
          <Text size="sm" c="dimmed">
            {scope === 'therapist' && search.trim() === ''
              ? translate('No custom templates yet. Add one from the Plan Templates library page.')
              : translate('No templates match your search.')}
          </Text>
        )}
        <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
          {templates.map((template) => (
            <Card key={template.id} withBorder radius="md" padding="sm">
              <Stack gap={6} h="100%">
                <Group gap={6}>
                  <Badge variant="light">{concernLabel(template.presenting_concern)}</Badge>
                  <Badge variant="outline" color="gray">
                    {disciplineLabel(template.discipline)}
                  </Badge>
                </Group>
                <Text fw={600}>
                  <ServiceText>{template.name}</ServiceText>
                </Text>
                <Text size="sm" c="dimmed" style={{ flex: 1 }}>
                  <ServiceText>{template.description}</ServiceText>
                </Text>
                <Text size="xs" c="dimmed">
                  {translate('{phases} phases · {goals} goals', { phases: template.phase_count, goals: template.goal_count })}
                </Text>
                <Button
                  size="xs"
                  variant="light"
                  loading={apply.isPending && apply.variables === template.id}
                  onClick={() => apply.mutate(template.id)}
                >
                  {translate('Apply to this client')}
                </Button>
              </Stack>
            </Card>
          ))}
        </SimpleGrid>
        {apply.error && (
          <Text size="sm" c="red" role="alert">
            {apply.error.message}
          </Text>
        )}
      </Stack>
    </Modal>
  );
}
