import { Anchor, Badge, Button, Card, Collapse, Group, Loader, Stack, Text, TextInput } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { useDialogs } from '../../core/lib/dialogs';
import { ServiceText } from '../../core/ui/ServiceText';
import { archiveTemplate, fetchTemplate, planKeys, shareTemplate, unshareTemplate } from './api';
import { concernLabel } from './plan.logic';
import { TemplateStructureView } from './TemplateStructureView';
import type { TemplateFull, TemplateSummary } from './types';

/** The path of a share link inside this app: the same page, opened without leaving. */
function inAppPath(url: string): string {
  try {
    const parsed = new URL(url);
    return parsed.pathname + parsed.search;
  } catch {
    return url;
  }
}

export function TemplateCard({ template, onEdit }: { template: TemplateSummary; onEdit(full: TemplateFull): void }) {
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  const [open, setOpen] = useState(false);
  const [link, setLink] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const full = useQuery({
    queryKey: planKeys.template(template.id),
    queryFn: ({ signal }) => fetchTemplate(template.id, signal),
    enabled: open,
  });
  const changed = () => void queryClient.invalidateQueries({ queryKey: planKeys.all });
  const share = useMutation({
    mutationFn: () => shareTemplate(template.id),
    onSuccess: (answer) => (setLink(answer.share_url), changed()),
  });
  const unshare = useMutation({ mutationFn: () => unshareTemplate(template.id), onSuccess: () => (setLink(null), changed()) });
  const archive = useMutation({ mutationFn: () => archiveTemplate(template.id), onSuccess: changed });
  const mine = template.scope === 'therapist';
  const error = share.error ?? unshare.error ?? archive.error;
  const copy = async (text: string) => {
    let ok = await copyText(text);
    if (!ok) {
      // Without clipboard permission: a selected text box and the copy command.
      const box = document.createElement('textarea');
      box.value = text;
      document.body.appendChild(box);
      box.select();
      ok = document.execCommand('copy');
      box.remove();
    }
    setCopied(ok);
  };
  return (
    <Card withBorder radius="md" padding="md" data-testid="template-card">
      <Stack gap={6}>
        <Group gap={6}>
          <Badge variant={mine ? 'filled' : 'light'}>{mine ? translate('Mine') : 'Nuvo'}</Badge>
          <Badge variant="light" color="gray">
            {concernLabel(template.presenting_concern)}
          </Badge>
          {template.cloned_from_name && (
            <Text size="xs" c="dimmed">
              {translate('Cloned from {name}', { name: template.cloned_from_name })}
            </Text>
          )}
          {template.is_shared && (
            <Badge variant="outline" color="teal" size="sm">
              {translate('Sharing on')}
            </Badge>
          )}
          {template.apply_count > 0 && (
            <Text size="xs" c="dimmed">
              {translate(template.apply_count === 1 ? 'Used {n} time' : 'Used {n} times', { n: template.apply_count })}
            </Text>
          )}
        </Group>
        <Text fw={600}>
          <ServiceText>{template.name}</ServiceText>
        </Text>
        {template.description && (
          <Text size="sm" c="dimmed">
            <ServiceText>{template.description}</ServiceText>
          </Text>
        )}
        <Text size="xs" c="dimmed">
          {translate('{phases} phases · {goals} goals', { phases: template.phase_count, goals: template.goal_count })}
        </Text>
        <Group gap="xs">
          <Button size="xs" variant="subtle" onClick={() => setOpen((v) => !v)}>
            {open ? translate('Hide') : translate('Show phases')}
          </Button>
          {mine && (
            <>
              <Button
                size="xs"
                variant="default"
                onClick={() =>
                  void queryClient
                    .fetchQuery({ queryKey: planKeys.template(template.id), queryFn: ({ signal }) => fetchTemplate(template.id, signal) })
                    .then((answer) => onEdit(answer.template))
                    .catch(() => setOpen(true))
                }
              >
                {translate('Edit')}
              </Button>
              <Button size="xs" variant="default" loading={share.isPending} onClick={() => share.mutate()}>
                {translate('Share')}
              </Button>
              {template.is_shared && (
                <Button
                  size="xs"
                  variant="default"
                  loading={unshare.isPending}
                  onClick={async () =>
                    (await confirm({ title: translate('Unshare'), message: translate('Turn off sharing for this template?') })) &&
                    unshare.mutate()
                  }
                >
                  {translate('Unshare')}
                </Button>
              )}
              <Button
                size="xs"
                variant="subtle"
                color="red"
                loading={archive.isPending}
                onClick={async () =>
                  (await confirm({ title: translate('Archive'), message: translate('Archive this custom template?'), danger: true })) &&
                  archive.mutate()
                }
              >
                {translate('Archive')}
              </Button>
            </>
          )}
        </Group>
        {link && (
          <Stack gap={4}>
            <Text size="xs" c="dimmed">
              {translate('Share a read-only link. Recipients can clone it to their own templates.')}
            </Text>
            <Group gap="xs" wrap="nowrap">
              <TextInput size="xs" readOnly value={link} style={{ flex: 1 }} aria-label={translate('Share link')} />
              <Button size="xs" variant="light" onClick={() => void copy(link)}>
                {copied ? translate('Copied') : translate('Copy link')}
              </Button>
              <Anchor component={Link} to={inAppPath(link)} size="xs">
                {translate('Open')}
              </Anchor>
            </Group>
          </Stack>
        )}
        <Collapse expanded={open}>
          {full.isPending && open && <Loader size="xs" aria-label={translate('Loading…')} />}
          {full.isError && (
            <Text size="sm" c="red">
              {full.error.message}
            </Text>
          )}
          {full.data && <TemplateStructureView structure={full.data.template.structure_json} />}
        </Collapse>
        {error && (
          <Text size="sm" c="red" role="alert">
            {error.message}
          </Text>
        )}
      </Stack>
      {dialogs}
    </Card>
  );
}
