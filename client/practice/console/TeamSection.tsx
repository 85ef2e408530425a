import { Alert, Badge, Button, Card, Stack, Table, Text, Tooltip } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { CardSkeleton } from '../../core/home/HomeParts';
import { phrase, translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { consoleKeys, fetchMembers, moreKeys, recordAcknowledgment, revokeSeat, type Member } from './api';
import { useDialogs } from '../../core/lib/dialogs';
import { failureText } from '../../core/api';
import { ActivityLog, SeatsAndInvite } from './TeamExtras';
import { isStaffSeat, MEMBER_STATUS_LABELS, ROLE_LABELS, seatName, seatReadiness } from './console.logic';

const labelOf = (table: Record<string, string>, value: string | null | undefined) =>
  value ? translate(table[value.toLowerCase()] ?? value) : translate('Unknown');

function Readiness({ member }: { member: Member }) {
  const view = seatReadiness(member);
  if (!view) return <Text c="dimmed">{translate('Unknown')}</Text>;
  if (view.done)
    return (
      <Badge variant="light" color="teal">
        {translate('Complete')}
      </Badge>
    );
  return (
    <Tooltip label={view.missing.join(' · ') || view.fraction} multiline maw={260} withArrow>
      <Badge variant="light" color="yellow" style={{ cursor: 'help' }} tabIndex={0}>
        {view.fraction}
      </Badge>
    </Tooltip>
  );
}

/** The seat table; only the owner records a staff admin's confidentiality training. */
export function TeamSection({ mobile }: { mobile: boolean }) {
  const { therapist } = useAuth();
  const owner = String(therapist?.practice_role ?? '').toLowerCase() === 'owner';
  const queryClient = useQueryClient();
  const team = useQuery({ queryKey: consoleKeys.members, queryFn: fetchMembers, retry: false });
  const [error, setError] = useState<string | null>(null);
  const record = useMutation({
    mutationFn: (member: Member) => recordAcknowledgment(member.therapist_id),
    onSuccess: () => {
      setError(null);
      void queryClient.invalidateQueries({ queryKey: consoleKeys.members });
    },
    onError: (failure) => setError(failureText(failure, phrase('Could not record acknowledgment.'))),
  });

  const { confirm, dialogs } = useDialogs();
  const revoke = useMutation({
    mutationFn: (member: Member) => revokeSeat(member.therapist_id),
    onSuccess: () => {
      setError(null);
      void queryClient.invalidateQueries({ queryKey: consoleKeys.members });
      void queryClient.invalidateQueries({ queryKey: moreKeys.seats });
      void queryClient.invalidateQueries({ queryKey: moreKeys.activity });
    },
    onError: (failure) => setError(failureText(failure, phrase('Could not revoke seat.'))),
  });
  const askRevoke = async (member: Member) => {
    const sure = await confirm({
      title: translate('Revoke seat'),
      message: `${translate('Revoke seat')}: ${seatName(member) ?? ''}?`,
      confirmLabel: translate('Revoke seat'),
      danger: true,
    });
    if (sure) revoke.mutate(member);
  };
  const revokeCell = (member: Member) =>
    owner && String(member.role ?? '').toLowerCase() !== 'owner' && member.status === 'active' ? (
      <Button
        size="compact-xs"
        variant="subtle"
        color="red"
        onClick={() => void askRevoke(member)}
        loading={revoke.isPending && revoke.variables === member}
      >
        {translate('Revoke seat')}
      </Button>
    ) : null;

  const acknowledgment = (member: Member) => {
    if (!isStaffSeat(member)) return <Text c="dimmed">—</Text>;
    if (member.confidentiality_acknowledged_at) return <Text size="sm">{translate('Recorded')}</Text>;
    if (owner)
      return (
        <Button
          size="compact-xs"
          variant="light"
          onClick={() => record.mutate(member)}
          loading={record.isPending && record.variables === member}
        >
          {translate('Record')}
        </Button>
      );
    return (
      <Text size="sm" c="orange.7">
        {translate('Needed')}
      </Text>
    );
  };
  const members = team.data ?? [];
  const name = (member: Member) => <ServiceText>{seatName(member) ?? translate('Pending invite')}</ServiceText>;

  return (
    <Stack gap="md">
      {dialogs}
      <SeatsAndInvite owner={owner} />
      <Card withBorder radius="lg" padding={mobile ? 'md' : 'lg'} component="section" aria-label={translate('Seats')}>
        <Stack gap="md">
          {!owner && (
            <Text size="sm" c="dimmed">
              {translate('You can view the team, but owner-only seat controls are hidden.')}
            </Text>
          )}
          {error && (
            <Alert color="red" role="alert" withCloseButton onClose={() => setError(null)}>
              {error}
            </Alert>
          )}
          {team.isPending ? (
            <CardSkeleton lines={4} />
          ) : team.isError ? (
            <LoadFailed message={failureText(team.error, phrase('Could not load the team.'))} onRetry={() => void team.refetch()} />
          ) : members.length === 0 ? (
            <Text c="dimmed">{translate('No seats yet.')}</Text>
          ) : mobile ? (
            <Stack gap={0}>
              {members.map((member) => (
                <Stack key={member.therapist_id} gap={4} py="sm" style={{ borderTop: '1px solid var(--mantine-color-default-border)' }}>
                  <Text fw={600}>{name(member)}</Text>
                  <Text size="sm" c="dimmed">
                    {labelOf(ROLE_LABELS, member.role)} · {labelOf(MEMBER_STATUS_LABELS, member.status)}
                  </Text>
                  <Readiness member={member} />
                  {isStaffSeat(member) && acknowledgment(member)}
                  {revokeCell(member)}
                </Stack>
              ))}
            </Stack>
          ) : (
            <Table.ScrollContainer minWidth={720}>
              <Table verticalSpacing="xs" aria-label={translate('Seats')}>
                <Table.Thead>
                  <Table.Tr>
                    <Table.Th>{translate('Name')}</Table.Th>
                    <Table.Th>{translate('Role')}</Table.Th>
                    <Table.Th>{translate('Status')}</Table.Th>
                    <Table.Th>{translate('Email')}</Table.Th>
                    <Table.Th>{translate('Setup')}</Table.Th>
                    <Table.Th>{translate('Confidentiality')}</Table.Th>
                    {owner && <Table.Th aria-label={translate('Revoke seat')} />}
                  </Table.Tr>
                </Table.Thead>
                <Table.Tbody>
                  {members.map((member) => (
                    <Table.Tr key={member.therapist_id}>
                      <Table.Td>{name(member)}</Table.Td>
                      <Table.Td>{labelOf(ROLE_LABELS, member.role)}</Table.Td>
                      <Table.Td>{labelOf(MEMBER_STATUS_LABELS, member.status)}</Table.Td>
                      <Table.Td>
                        <ServiceText>{member.email || member.invite_email || ''}</ServiceText>
                      </Table.Td>
                      <Table.Td>
                        <Readiness member={member} />
                      </Table.Td>
                      <Table.Td>{acknowledgment(member)}</Table.Td>
                      {owner && <Table.Td>{revokeCell(member)}</Table.Td>}
                    </Table.Tr>
                  ))}
                </Table.Tbody>
              </Table>
            </Table.ScrollContainer>
          )}
        </Stack>
      </Card>
      <ActivityLog mobile={mobile} />
    </Stack>
  );
}
