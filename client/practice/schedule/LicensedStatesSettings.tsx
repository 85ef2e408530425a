import { Badge, Button, Card, Group, Select, Stack, Text } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { getJson, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { DateField } from '../../core/ui/CalendarFields';
import { Note, Section, bad, ok } from './settingsSection';

interface Authorization {
  id: number;
  state: string;
  state_name: string;
  status: string;
  kind_label: string;
  license_number?: string | null;
  expires_at?: string | null;
  expired: boolean;
  expiring_soon: boolean;
  expires_in_days: number | null;
  office_allowed?: boolean;
  requires_clinician_presence?: boolean;
  liability_covered?: boolean;
  verified_on: string | null;
}

/** The states the clinician is authorized in, and their expiry. */
export function StatesSection() {
  const queryClient = useQueryClient();
  const dialogs = useDialogs();
  const list = useQuery({
    queryKey: ['schedule', 'authorizations'],
    queryFn: () => getJson<{ authorizations: Authorization[] }>('/jurisdiction/authorizations', { fallback: phrase('Could not load') }),
  });
  const reference = useQuery({
    queryKey: ['schedule', 'jurisdiction-reference'],
    queryFn: () =>
      getJson<{ states: { code: string; name: string }[]; disclaimer?: string }>('/jurisdiction/reference', {
        fallback: phrase('Could not load'),
      }),
    staleTime: Infinity,
  });
  const [state, setState] = useState<string | null>(null);
  const [expires, setExpires] = useState('');
  const [note, setNote] = useState<Note>(null);
  const reload = () => void queryClient.invalidateQueries({ queryKey: ['schedule', 'authorizations'] });
  const act = async (run: () => Promise<unknown>, done: string | null, fallback: string) => {
    try {
      await run();
      setNote(done ? ok(done) : null);
      reload();
    } catch (error) {
      setNote(bad(error, fallback));
    }
  };
  const authorizations = list.data?.authorizations ?? [];
  return (
    <Section title={translate('Where you can practice')}>
      {dialogs.dialogs}
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate(
            'A session happens where your client is. Add every state you can see someone in — Nuvo warns you before you book outside them.',
          )}
        </Text>
        {authorizations.length === 0 && (
          <Text size="sm">{translate('Nothing added yet. Until you add a state, Nuvo will not restrict bookings.')}</Text>
        )}
        {authorizations.map((a) => (
          <Card key={a.id} withBorder p="sm" radius="sm">
            <Group justify="space-between" wrap="nowrap">
              <div>
                <Group gap="xs">
                  <Text fw={600}>{a.state_name}</Text>
                  <Badge color={a.expired ? 'red' : a.expiring_soon ? 'orange' : 'teal'} variant="light">
                    {a.expired
                      ? translate('expired')
                      : a.expiring_soon
                        ? translate('{days}d left', { days: a.expires_in_days ?? 0 })
                        : a.status === 'active'
                          ? translate('active')
                          : a.status}
                  </Badge>
                  {a.office_allowed === false && <Badge variant="outline">{translate('no physical office')}</Badge>}
                  {a.requires_clinician_presence && <Badge variant="outline">{translate('you must be in-state')}</Badge>}
                  {a.liability_covered === false && (
                    <Badge variant="outline" color="orange">
                      {translate('liability unconfirmed')}
                    </Badge>
                  )}
                </Group>
                <Text size="xs" c="dimmed">
                  {[translate(a.kind_label), a.license_number, a.expires_at].filter(Boolean).join(' · ')}
                </Text>
                <Text size="xs" c="dimmed">
                  {a.verified_on
                    ? `${translate('You last checked this on')} ${a.verified_on}`
                    : translate('You have not recorded when you last checked this with the board.')}
                </Text>
              </div>
              <Group gap={4} wrap="nowrap">
                <Button
                  size="compact-xs"
                  variant="default"
                  onClick={() =>
                    void act(
                      () =>
                        sendJson('POST', `/jurisdiction/authorizations/${a.id}/verify`, {}, { fallback: phrase('Could not update that.') }),
                      'Marked as checked today.',
                      'Could not update that.',
                    )
                  }
                >
                  {translate('Checked today')}
                </Button>
                <Button
                  size="compact-xs"
                  variant="default"
                  onClick={() =>
                    void act(
                      () =>
                        sendJson(
                          'PATCH',
                          `/jurisdiction/authorizations/${a.id}`,
                          { liability_covered: !a.liability_covered },
                          { fallback: phrase('Could not update that.') },
                        ),
                      null,
                      'Could not update that.',
                    )
                  }
                >
                  {translate('insured here')} {a.liability_covered ? '✓' : ''}
                </Button>
                <Button
                  size="compact-xs"
                  color="red"
                  variant="subtle"
                  onClick={async () => {
                    if (await dialogs.confirm({ title: translate('Remove'), message: a.state_name, danger: true }))
                      void act(
                        () =>
                          sendJson('DELETE', `/jurisdiction/authorizations/${a.id}`, undefined, {
                            fallback: phrase('Could not update that.'),
                          }),
                        null,
                        'Could not update that.',
                      );
                  }}
                >
                  {translate('Remove')}
                </Button>
              </Group>
            </Group>
          </Card>
        ))}
        <Group align="flex-end">
          <Select
            label={translate('State')}
            searchable
            data={(reference.data?.states ?? []).map((s) => ({ value: s.code, label: s.name }))}
            value={state}
            onChange={setState}
          />
          <DateField label={translate('Expires')} value={expires} onChange={setExpires} />
          <Button
            size="xs"
            onClick={() => {
              if (!state) return setNote({ text: translate('Choose a state.'), color: 'red' });
              void act(
                () =>
                  sendJson(
                    'POST',
                    '/jurisdiction/authorizations',
                    { state, status: 'active', ...(expires ? { expires_at: expires } : {}) },
                    { fallback: phrase('Could not save that.') },
                  ),
                'Added.',
                'Could not save that.',
              );
            }}
          >
            {translate('Add state')}
          </Button>
        </Group>
        {reference.data?.disclaimer && (
          <Text size="xs" c="dimmed">
            {reference.data.disclaimer}
          </Text>
        )}
        <Note note={note} />
      </Stack>
    </Section>
  );
}
