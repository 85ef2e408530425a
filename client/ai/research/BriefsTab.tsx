import { Alert, Anchor, Badge, Button, Card, Collapse, Group, SimpleGrid, Stack, Text, Title, UnstyledButton } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { openExternal } from '../../core/lib/links';
import { Markdown } from '../../core/lib/Markdown';
import { ServiceText } from '../../core/ui/ServiceText';
import { deleteBrief, fetchBriefs, generate, openBrief, researchKeys, saveBrief } from './api';
import { type Brief, briefDate, briefTypeLabel } from './research.logic';

function BriefCard({
  brief,
  latest,
  expanded,
  zone,
  onToggle,
  onSaved,
  onDelete,
}: {
  brief: Brief;
  latest: boolean;
  expanded: boolean;
  zone: string | null;
  onToggle(): void;
  onSaved(saved: boolean): void;
  onDelete(): void;
}) {
  const [failure, setFailure] = useState<string | null>(null);
  const crisis = brief.brief_type === 'crisis';
  const save = async () => {
    setFailure(null);
    try {
      const body = await saveBrief(brief.id);
      onSaved(body?.saved === true);
    } catch (e) {
      setFailure(e instanceof Error ? e.message : translate('Could not save this brief.'));
    }
  };
  return (
    <Card
      withBorder
      radius="md"
      p="md"
      data-testid="brief-card"
      style={{ borderLeft: `4px solid var(--mantine-color-${crisis ? 'pink' : 'violet'}-5)` }}
    >
      <UnstyledButton onClick={onToggle} aria-expanded={expanded}>
        <Group gap="xs" mb={4}>
          <Badge size="sm" variant="light" color={crisis ? 'pink' : 'violet'}>
            {briefTypeLabel(brief.brief_type)}
          </Badge>
          <Text size="xs" c="dimmed">
            {briefDate(brief, zone)}
          </Text>
          {brief.saved && (
            <Text size="xs" c="yellow.8">
              {translate('★ Saved')}
            </Text>
          )}
          {!brief.opened_at && (
            <Badge size="xs" color="red" variant="dot">
              {translate('Unread')}
            </Badge>
          )}
          {latest && (
            <Badge size="xs" variant="outline">
              {translate('Latest')}
            </Badge>
          )}
        </Group>
        <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
          <ServiceText>{brief.title ?? ''}</ServiceText>
        </Text>
        <Group gap={4} mt={4}>
          {(brief.topics ?? []).map((topic) => (
            <Badge key={topic} size="xs" variant="default">
              <ServiceText>{topic}</ServiceText>
            </Badge>
          ))}
        </Group>
      </UnstyledButton>
      <Collapse expanded={expanded}>
        <Stack gap="sm" mt="md">
          <Text size="sm" component="div">
            <Markdown>{brief.content ?? ''}</Markdown>
          </Text>
          {(brief.articles ?? []).length > 0 && (
            <div>
              <Text size="sm" fw={600}>
                {translate('Sources')}
              </Text>
              <Stack gap={2}>
                {(brief.articles ?? []).map((a, i) => (
                  <Anchor
                    key={`${a.url}-${i}`}
                    size="sm"
                    component="button"
                    onClick={() => void openExternal(a.url ?? '')}
                    style={{ textAlign: 'left' }}
                  >
                    <ServiceText>{a.title ?? a.url ?? ''}</ServiceText>
                    {a.source ? <Text span size="xs" c="dimmed">{` · ${a.source}`}</Text> : null}
                  </Anchor>
                ))}
              </Stack>
            </div>
          )}
          <Group gap="xs">
            <Button size="compact-sm" variant="light" color="yellow" onClick={() => void save()}>
              {brief.saved ? translate("★ Saved, won't expire") : translate('☆ Save this brief')}
            </Button>
            <Button size="compact-sm" variant="subtle" color="red" onClick={onDelete}>
              {translate('Delete brief')}
            </Button>
          </Group>
          {failure && (
            <Text size="xs" c="red.7" role="alert">
              {failure}
            </Text>
          )}
        </Stack>
      </Collapse>
    </Card>
  );
}

/** The clinician's syntheses: generate, read, keep or delete. */
export function BriefsTab() {
  const queryClient = useQueryClient();
  const { therapist } = useAuth();
  const zone = typeof therapist?.preferred_timezone === 'string' ? therapist.preferred_timezone : null;
  const query = useQuery({ queryKey: researchKeys.briefs, queryFn: fetchBriefs });
  const [busy, setBusy] = useState<'daily' | 'crisis' | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<number | null>(null);
  const briefs = query.data ?? [];
  const setBriefs = (next: (list: Brief[]) => Brief[]) =>
    queryClient.setQueryData<Brief[]>(researchKeys.briefs, (list) => next(list ?? []));

  const run = async (type: 'daily' | 'crisis') => {
    setBusy(type);
    setFailure(null);
    try {
      await generate(type);
      await queryClient.invalidateQueries({ queryKey: researchKeys.briefs });
    } catch (e) {
      setFailure(e instanceof Error && e.message ? e.message : translate('Generation failed'));
    } finally {
      setBusy(null);
    }
  };
  const toggle = (brief: Brief) => {
    const opening = expanded !== brief.id;
    setExpanded(opening ? brief.id : null);
    if (opening && !brief.opened_at) {
      setBriefs((list) => list.map((b) => (b.id === brief.id ? { ...b, opened_at: new Date().toISOString() } : b)));
      void openBrief(brief.id).catch(() => undefined);
    }
  };
  // Gone from the page at once; a failed delete is not brought back until the next load. A read
  // of the list still under way is called off first, or its older answer would put the brief back.
  const remove = async (brief: Brief) => {
    await queryClient.cancelQueries({ queryKey: researchKeys.briefs });
    setBriefs((list) => list.filter((b) => b.id !== brief.id));
    try {
      await deleteBrief(brief.id);
    } catch {
      // Kept off the page, as the service may yet have removed it; the next load tells.
    }
  };

  if (query.isPending) return <Text c="dimmed">{translate('Loading research synthesis...')}</Text>;
  if (query.isError)
    return (
      <Alert color="red" variant="light">
        {query.error.message}
      </Alert>
    );
  const newest = briefs[0];
  return (
    <Stack gap="md">
      <SimpleGrid cols={{ base: 1, sm: 2 }}>
        <Card withBorder radius="md">
          <Text size="xs" c="dimmed" tt="uppercase" fw={700}>
            {translate('Total Syntheses')}
          </Text>
          <Title order={2}>{briefs.length}</Title>
          <Text size="xs" c="dimmed">
            {translate('all time')}
          </Text>
        </Card>
        <Card withBorder radius="md">
          <Text size="xs" c="dimmed" tt="uppercase" fw={700}>
            {translate('Last Generated')}
          </Text>
          {newest ? (
            <>
              <Title order={3}>{briefDate(newest, zone)}</Title>
              <Text size="xs" c="dimmed">
                {translate('{type} synthesis', { type: briefTypeLabel(newest.brief_type) })}
              </Text>
            </>
          ) : (
            <Text c="dimmed">{translate('No synthesis yet')}</Text>
          )}
        </Card>
      </SimpleGrid>
      <Group gap="xs">
        <Button loading={busy === 'daily'} disabled={busy !== null} onClick={() => void run('daily')}>
          {busy === 'daily' ? translate('Generating...') : translate('Research Synthesis')}
        </Button>
        <Button variant="light" color="pink" disabled={busy !== null} onClick={() => void run('crisis')}>
          {busy === 'crisis' ? translate('Generating...') : translate('Crisis Synthesis')}
        </Button>
      </Group>
      {failure && (
        <Alert color="red" variant="light" role="alert">
          {translate('Generation failed:')} {failure}
        </Alert>
      )}
      {briefs.length === 0 ? (
        <Card withBorder radius="md" p="xl">
          <Stack align="center" gap="xs">
            <Text fw={600}>{translate('No research synthesis yet')}</Text>
            <Text size="sm" c="dimmed" ta="center" maw={520}>
              {translate(
                'Generate your first research synthesis. No literature search is connected yet, so Nuvo draws only on the items of your news feed and cites nothing else.',
              )}
            </Text>
            <Button disabled={busy !== null} onClick={() => void run('daily')}>
              {translate('Generate first synthesis')}
            </Button>
          </Stack>
        </Card>
      ) : (
        briefs.map((brief, index) => (
          <BriefCard
            key={brief.id}
            brief={brief}
            latest={index === 0}
            expanded={expanded === brief.id}
            zone={zone}
            onToggle={() => toggle(brief)}
            onSaved={(saved) => setBriefs((list) => list.map((b) => (b.id === brief.id ? { ...b, saved } : b)))}
            onDelete={() => void remove(brief)}
          />
        ))
      )}
    </Stack>
  );
}
