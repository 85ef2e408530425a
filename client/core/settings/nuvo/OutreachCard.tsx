import { Badge, Button, Card, Collapse, Divider, Group, Loader, Stack, Switch, Text, UnstyledButton } from '@mantine/core';
import { IconChevronDown, IconChevronRight } from '@tabler/icons-react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { RequestError } from '../../api';
import { phrase, translate } from '../../i18n';
import { formatInstant } from '../../lib/dates';
import { SettingsCard } from '../cards';
import { decideOutreach, fetchLog, fetchRules, nuvoKeys, setRule } from './api';
import { messageOf, RECENT_SHOWN, RULES, splitLog, STATUSES, type OutreachEntry, type OutreachRule } from './nuvo.logic';

const typeName = (type: string | null | undefined) => (type && RULES[type] ? translate(RULES[type][0]) : (type ?? ''));
const when = (value: unknown) => formatInstant(value, { dateStyle: 'medium', timeStyle: 'short' });

function StatusBadge({ status }: { status: string | null | undefined }) {
  const known = status ? STATUSES[status] : undefined;
  return (
    <Badge variant="light" color={known?.[1] ?? 'gray'} style={{ flexShrink: 0 }}>
      {known ? translate(known[0]) : (status ?? '')}
    </Badge>
  );
}

/** Rules under which Nuvo drafts follow-ups, the drafts waiting for a decision, and what was done. */
export function OutreachCard() {
  const queryClient = useQueryClient();
  const rules = useQuery({ queryKey: nuvoKeys.rules, queryFn: fetchRules, retry: false });
  const log = useQuery({ queryKey: nuvoKeys.log, queryFn: fetchLog, retry: false });
  const [ruleError, setRuleError] = useState<string | null>(null);
  // Outlives the draft it was about: a draft decided elsewhere leaves the list on reload.
  const [staleNotice, setStaleNotice] = useState<string | null>(null);
  const reload = () =>
    Promise.all([queryClient.invalidateQueries({ queryKey: nuvoKeys.rules }), queryClient.invalidateQueries({ queryKey: nuvoKeys.log })]);

  const toggle = useMutation({
    mutationFn: ({ rule, enabled }: { rule: OutreachRule; enabled: boolean }) => setRule(rule.id, enabled),
    onMutate: async ({ rule, enabled }) => {
      setRuleError(null);
      await queryClient.cancelQueries({ queryKey: nuvoKeys.rules });
      const before = queryClient.getQueryData<OutreachRule[]>(nuvoKeys.rules);
      queryClient.setQueryData<OutreachRule[]>(nuvoKeys.rules, (old) => (old ?? []).map((r) => (r.id === rule.id ? { ...r, enabled } : r)));
      return { before };
    },
    onError: (failure, _vars, context) => {
      queryClient.setQueryData(nuvoKeys.rules, context?.before);
      setRuleError(failure.message);
    },
    onSettled: () => queryClient.invalidateQueries({ queryKey: nuvoKeys.rules }),
  });

  const { review, recent } = splitLog(log.data ?? []);

  return (
    <SettingsCard
      title={phrase('Proactive outreach')}
      description={phrase('Nuvo drafts client follow-ups for your review. Nothing is sent until you approve it.')}
    >
      {rules.isPending ? (
        <Loader size="sm" aria-label={translate('Loading')} />
      ) : rules.isError ? null : rules.data.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('Outreach rules will appear here once configured. Nuvo automatically creates default rules for your account.')}
        </Text>
      ) : (
        <Stack gap="sm">
          {rules.data.map((rule) => {
            const [title, description] = RULES[rule.rule_type] ?? [rule.rule_type, ''];
            return (
              <Group key={rule.id} justify="space-between" wrap="nowrap" align="flex-start">
                <Stack gap={0}>
                  <Text size="sm" fw={500}>
                    {translate(title)}
                  </Text>
                  {description && (
                    <Text size="xs" c="dimmed">
                      {translate(description)}
                    </Text>
                  )}
                  <Text size="xs" c="dimmed">
                    {translate('{n} actions this week', { n: rule.actions_7d ?? 0 })}
                  </Text>
                </Stack>
                <Switch
                  aria-label={translate(title)}
                  label={rule.enabled ? translate('Active') : translate('Paused')}
                  labelPosition="left"
                  checked={rule.enabled}
                  onChange={(e) => toggle.mutate({ rule, enabled: e.currentTarget.checked })}
                />
              </Group>
            );
          })}
        </Stack>
      )}
      {rules.isError && (
        <Text size="sm" c="red" role="alert">
          {rules.error.message}
        </Text>
      )}
      {ruleError && (
        <Text size="sm" c="red" role="alert">
          {ruleError}
        </Text>
      )}
      <Divider />
      <Text size="sm" fw={600}>
        {translate('Needs review')}
      </Text>
      {staleNotice && (
        <Text size="sm" c="red" role="alert">
          {staleNotice}
        </Text>
      )}
      {log.isPending ? (
        <Loader size="sm" aria-label={translate('Loading')} />
      ) : log.isError ? (
        <Text size="sm" c="red" role="alert">
          {log.error.message}
        </Text>
      ) : review.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('Nothing is waiting for your review.')}
        </Text>
      ) : (
        <Stack gap="xs">
          {review.map((entry) => (
            <ReviewItem
              key={entry.id}
              entry={entry}
              onDecided={() => {
                setStaleNotice(null);
                return reload();
              }}
              onStale={(notice) => {
                setStaleNotice(notice);
                return reload();
              }}
            />
          ))}
        </Stack>
      )}
      <RecentActivity entries={recent} />
    </SettingsCard>
  );
}

interface ReviewItemProps {
  entry: OutreachEntry;
  onDecided: () => Promise<unknown>;
  /** The draft was already decided (elsewhere, or in another window): the list is out of date. */
  onStale: (notice: string) => Promise<unknown>;
}

function ReviewItem({ entry, onDecided, onStale }: ReviewItemProps) {
  const [busy, setBusy] = useState<'approve' | 'dismiss' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const decide = async (approved: boolean) => {
    setBusy(approved ? 'approve' : 'dismiss');
    setError(null);
    try {
      await decideOutreach(entry.id, approved);
      await onDecided();
    } catch (failure) {
      if (failure instanceof RequestError && failure.status === 409) await onStale(failure.message);
      else setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(null);
    }
  };
  return (
    <Card withBorder padding="sm" radius="sm" data-testid="outreach-draft">
      <Stack gap={6}>
        <Group justify="space-between" gap="xs">
          <Text size="sm" fw={500}>
            {entry.patient_name || translate('Unknown client')}
          </Text>
          <Text size="xs" c="dimmed">
            {typeName(entry.outreach_type)} · {when(entry.created_at)}
          </Text>
        </Group>
        <Text size="sm" style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
          {messageOf(entry)}
        </Text>
        <Group justify="space-between">
          {error ? (
            <Text size="sm" c="red" role="alert">
              {error}
            </Text>
          ) : (
            <span />
          )}
          <Group gap="xs">
            <Button size="xs" variant="default" disabled={busy !== null} onClick={() => void decide(false)}>
              {busy === 'dismiss' ? translate('Dismissing...') : translate('Dismiss')}
            </Button>
            <Button size="xs" disabled={busy !== null} onClick={() => void decide(true)}>
              {busy === 'approve' ? translate('Sending...') : translate('Approve')}
            </Button>
          </Group>
        </Group>
      </Stack>
    </Card>
  );
}

function RecentActivity({ entries }: { entries: OutreachEntry[] }) {
  const [open, setOpen] = useState(false);
  return (
    <Stack gap="xs">
      <UnstyledButton onClick={() => setOpen((o) => !o)} aria-expanded={open}>
        <Group gap="xs">
          {open ? <IconChevronDown size={16} /> : <IconChevronRight size={16} />}
          <Text size="sm" fw={600}>
            {translate('Recent outreach activity ({n})', { n: entries.length })}
          </Text>
        </Group>
      </UnstyledButton>
      <Collapse expanded={open}>
        <Stack gap={6} pl="lg" data-testid="recent-outreach">
          {entries.length === 0 && (
            <Text size="sm" c="dimmed">
              {translate('No outreach yet.')}
            </Text>
          )}
          {entries.slice(0, RECENT_SHOWN).map((entry) => (
            <Group key={entry.id} justify="space-between" wrap="nowrap" gap="xs">
              <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
                <Text span size="xs" c="dimmed" mr={6}>
                  {when(entry.created_at)}
                </Text>
                {entry.patient_name || translate('Unknown client')} · {typeName(entry.outreach_type)}
              </Text>
              <StatusBadge status={entry.status} />
            </Group>
          ))}
        </Stack>
      </Collapse>
    </Stack>
  );
}
