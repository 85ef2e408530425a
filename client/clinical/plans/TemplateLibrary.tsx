import { Button, Group, Loader, Select, SimpleGrid, Stack, Tabs, Text, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { fetchTemplates, planKeys, type TemplateDraftFields } from './api';
import { CohortFeed } from './CohortFeed';
import { concernLabel } from './plan.logic';
import { emptyTemplate, TemplateBuilder } from './TemplateBuilder';
import { TemplateCard } from './TemplateCard';
import { TemplateGenerator } from './TemplateGenerator';

/** The "Treatment Plans" page: the library's templates and the clinician's own, and the cohort's. */
export default function TemplateLibrary() {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const discipline = typeof therapist?.discipline === 'string' ? therapist.discipline : null;
  const [concern, setConcern] = useState<string>('all');
  const [editing, setEditing] = useState<{ id: number | null; fields: TemplateDraftFields } | null>(null);
  const [generating, setGenerating] = useState(false);
  const chosen = concern === 'all' ? '' : concern;
  const list = useQuery({
    queryKey: planKeys.templates('all', discipline ?? '', chosen),
    queryFn: ({ signal }) => fetchTemplates({ scope: 'all', discipline, concern: chosen }, signal),
  });
  const all = useQuery({
    queryKey: planKeys.templates('all', discipline ?? '', ''),
    queryFn: ({ signal }) => fetchTemplates({ scope: 'all', discipline }, signal),
  });
  const concerns = [...new Set((all.data?.templates ?? []).map((t) => t.presenting_concern).filter((c): c is string => Boolean(c)))].sort();
  const saved = () => {
    setEditing(null);
    setGenerating(false);
    void queryClient.invalidateQueries({ queryKey: planKeys.all });
  };
  return (
    <Stack gap="md" maw={1200} mx="auto" w="100%" data-testid="template-library">
      <Group justify="space-between" wrap="wrap">
        <Title order={2}>{translate('Treatment Plans')}</Title>
        <Group gap="xs">
          <Button variant="light" onClick={() => setGenerating(true)}>
            {translate('✨ AI template generator')}
          </Button>
          <Button onClick={() => setEditing({ id: null, fields: emptyTemplate(discipline) })}>{translate('Build template')}</Button>
        </Group>
      </Group>
      <Tabs defaultValue="library" keepMounted={false}>
        <Tabs.List>
          <Tabs.Tab value="library">{translate('Nuvo library + your customs')}</Tabs.Tab>
          <Tabs.Tab value="cohort">{translate('From your cohort')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="library" pt="md">
          <Stack gap="sm">
            <Select
              w={260}
              aria-label={translate('Presenting concern')}
              data={[{ value: 'all', label: translate('All concerns') }, ...concerns.map((c) => ({ value: c, label: concernLabel(c) }))]}
              value={concern}
              allowDeselect={false}
              onChange={(v) => setConcern(v ?? 'all')}
            />
            {list.isPending && <Loader size="sm" aria-label={translate('Loading…')} />}
            {list.isError && <LoadFailed message={list.error.message} onRetry={() => void list.refetch()} />}
            {list.isSuccess && list.data.templates.length === 0 && (
              <Text size="sm" c="dimmed">
                {translate('No templates match your search.')}
              </Text>
            )}
            <SimpleGrid cols={{ base: 1, md: 2 }} spacing="sm">
              {(list.data?.templates ?? []).map((template) => (
                <TemplateCard
                  key={template.id}
                  template={template}
                  onEdit={(full) =>
                    setEditing({
                      id: full.id,
                      fields: {
                        name: full.name,
                        presenting_concern: full.presenting_concern ?? '',
                        discipline: full.discipline,
                        structure_type: full.structure_type,
                        description: full.description,
                        structure_json: full.structure_json,
                      },
                    })
                  }
                />
              ))}
            </SimpleGrid>
          </Stack>
        </Tabs.Panel>
        <Tabs.Panel value="cohort" pt="md">
          <CohortFeed />
        </Tabs.Panel>
      </Tabs>
      {editing && (
        <TemplateBuilder
          key={editing.id ?? 'new'}
          templateId={editing.id}
          initial={editing.fields}
          opened
          onClose={() => setEditing(null)}
          onSaved={saved}
        />
      )}
      {generating && <TemplateGenerator discipline={discipline} opened onClose={() => setGenerating(false)} onSaved={saved} />}
    </Stack>
  );
}
