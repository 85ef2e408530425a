import { Alert, Badge, Button, Group, Modal, SegmentedControl, Select, Stack, Table, Text, TextInput } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { formatDay } from '../../core/lib/dates';
import { assessmentKeys, createLink, fetchLinks, fetchTemplates, revokeLink } from './api';
import { instrumentChoices, linkStatus, membersOf } from './assessments.logic';
import { instrumentName } from './scoring';
import type { AssessmentLink, CreatedLink } from './types';

interface Props {
  opened: boolean;
  onClose: () => void;
  patient: { id: number; client_type?: unknown; case_type?: unknown; members?: unknown; preferred_contact_method?: unknown };
}

const PREFERENCE: Record<string, string> = { email: phrase('Email preferred'), sms: phrase('SMS preferred') };

/** "Send assessment link": create, deliver by the client's channel, list and revoke. */
export function SendLinkDialog({ opened, onClose, patient }: Props) {
  const queryClient = useQueryClient();
  const templates = useQuery({
    queryKey: assessmentKeys.templates,
    queryFn: ({ signal }) => fetchTemplates(signal),
    enabled: opened,
    staleTime: 600_000,
  });
  const links = useQuery({
    queryKey: assessmentKeys.links(patient.id),
    queryFn: ({ signal }) => fetchLinks(patient.id, signal),
    enabled: opened,
  });
  const refetchLinks = links.refetch;
  // A client may have answered since the list was last read.
  useEffect(() => {
    if (opened) void refetchLinks();
  }, [opened, refetchLinks]);
  const kind = String(patient.client_type ?? patient.case_type ?? 'individual');
  const members = membersOf(patient.members);
  const isUnit = (kind === 'couple' || kind === 'family') && members.length > 0;
  const choices = instrumentChoices(templates.data ?? [], isUnit);
  const [instrument, setInstrument] = useState<string | null>(null);
  const [member, setMember] = useState<string | null>(null);
  const [days, setDays] = useState('7');
  const [created, setCreated] = useState<CreatedLink | null>(null);
  const [copyError, setCopyError] = useState<string | null>(null);
  const chosen = instrument ?? (isUnit ? 'ras' : 'phq-9');

  const send = useMutation({
    mutationFn: () =>
      createLink({
        patient_id: patient.id,
        template_type: chosen,
        expires_days: Number(days),
        send_now: true,
        ...(isUnit ? { member_label: member ?? members[0] ?? 'whole-unit' } : {}),
      }),
    onSuccess: (link) => {
      setCreated(link);
      void queryClient.invalidateQueries({ queryKey: assessmentKeys.links(patient.id) });
    },
  });
  const revoke = useMutation({
    mutationFn: revokeLink,
    onSettled: () => queryClient.invalidateQueries({ queryKey: assessmentKeys.links(patient.id) }),
  });
  // A listed link cannot be copied again (only its digest is kept), so a lost link is replaced:
  // the new one is sent and shown, then the old one stops working.
  const resend = useMutation({
    mutationFn: async (old: AssessmentLink) => {
      const fresh = await createLink({
        patient_id: patient.id,
        template_type: old.template_type,
        expires_days: Number(days),
        send_now: true,
        ...(old.member_label ? { member_label: old.member_label } : {}),
      });
      if (linkStatus(old) === 'active') await revokeLink(old.id);
      return fresh;
    },
    onSuccess: (link) => setCreated(link),
    onSettled: () => queryClient.invalidateQueries({ queryKey: assessmentKeys.links(patient.id) }),
  });

  const copy = async (url: string) => {
    setCopyError(null);
    if (!(await copyText(url))) setCopyError(translate('Could not copy the link to clipboard.'));
  };
  const preference = PREFERENCE[String(patient.preferred_contact_method)] ?? phrase('Ask before sending');

  return (
    <Modal
      opened={opened}
      onClose={() => {
        setCreated(null);
        send.reset();
        resend.reset();
        onClose();
      }}
      title={translate('Send assessment link')}
      size="lg"
    >
      <Stack>
        <Badge variant="light" w="fit-content">
          {translate(preference)}
        </Badge>
        {isUnit && (
          <Select
            label={translate('Who is completing this?')}
            data={[...members, 'whole-unit'].map((name) => ({
              value: name,
              label: name === 'whole-unit' ? (kind === 'couple' ? translate('Whole Couple') : translate('Whole Family')) : name,
            }))}
            value={member ?? members[0] ?? 'whole-unit'}
            onChange={setMember}
            allowDeselect={false}
          />
        )}
        <Select
          label={translate('Instrument')}
          data={choices.map((t) => ({ value: t.id, label: t.label ?? t.name }))}
          value={chosen}
          onChange={setInstrument}
          allowDeselect={false}
        />
        <Stack gap={4}>
          <Text size="sm" fw={500}>
            {translate('Link expires after')}
          </Text>
          <SegmentedControl
            value={days}
            onChange={setDays}
            data={['3', '7', '14'].map((value) => ({ value, label: translate('{n} days', { n: value }) }))}
          />
        </Stack>
        {send.error && <Alert color="red">{send.error.message}</Alert>}
        {created && (
          <Alert
            color={created.sent ? 'teal' : 'yellow'}
            title={
              created.sent
                ? created.sent_via === 'sms'
                  ? translate('Sent by SMS')
                  : translate('Sent by email')
                : translate('Created but not sent')
            }
          >
            <Text size="sm">
              {created.sent
                ? translate('The client has been sent the assessment. The link is here only as a backup.')
                : (created.delivery_error ??
                  translate('No approved contact method was available. Copy the link or update the client contact preference.'))}
            </Text>
            <Group mt="xs" gap="xs" wrap="nowrap">
              <TextInput readOnly value={created.url} style={{ flex: 1 }} aria-label={translate('Link')} />
              <Button variant="default" onClick={() => void copy(created.url)}>
                {translate('Copy')}
              </Button>
            </Group>
          </Alert>
        )}
        {copyError && <Alert color="red">{copyError}</Alert>}
        <Group justify="flex-end">
          <Button onClick={() => send.mutate()} loading={send.isPending}>
            {translate('Send')}
          </Button>
        </Group>
        <Stack gap={2}>
          <Text fw={600}>{translate('Active links')}</Text>
          <Text size="xs" c="dimmed">
            {translate('For the client’s safety a link can be copied only when it is made. Send again to replace a lost one.')}
          </Text>
        </Stack>
        {(links.data ?? []).length === 0 ? (
          <Text c="dimmed" size="sm">
            {translate('No links yet.')}
          </Text>
        ) : (
          <Table>
            <Table.Tbody>
              {(links.data ?? []).map((link) => {
                const status = linkStatus(link);
                return (
                  <Table.Tr key={link.id} data-testid="assessment-link">
                    <Table.Td>{instrumentName(link.template_type)}</Table.Td>
                    <Table.Td>{formatDay(link.expires_at)}</Table.Td>
                    <Table.Td>
                      <Badge color={status === 'active' ? 'teal' : 'gray'} variant="light">
                        {translate(status)}
                      </Badge>
                    </Table.Td>
                    <Table.Td>
                      {status !== 'completed' && (
                        <Group gap={4} justify="flex-end">
                          <Button
                            size="xs"
                            variant="subtle"
                            onClick={() => resend.mutate(link)}
                            loading={resend.isPending && resend.variables?.id === link.id}
                          >
                            {translate('Send again')}
                          </Button>
                          <Button
                            size="xs"
                            variant="subtle"
                            color="red"
                            onClick={() => revoke.mutate(link.id)}
                            loading={revoke.isPending && revoke.variables === link.id}
                          >
                            {translate('Revoke')}
                          </Button>
                        </Group>
                      )}
                    </Table.Td>
                  </Table.Tr>
                );
              })}
            </Table.Tbody>
          </Table>
        )}
        {revoke.error && <Alert color="red">{revoke.error.message}</Alert>}
        {resend.error && <Alert color="red">{resend.error.message || translate('Unable to create link.')}</Alert>}
      </Stack>
    </Modal>
  );
}
