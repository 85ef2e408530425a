import { Alert, Anchor, Badge, Button, Card, Group, Stack, Text, Textarea, Title, Tooltip } from '@mantine/core';
import { IconAlertTriangle, IconPhone } from '@tabler/icons-react';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { formatInstant } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { ServiceText } from '../../core/ui/ServiceText';
import { accept, archive, decline, draftReply, frontDeskKeys, rescreen, takeOver, type Inquiry } from './api';
import { flatten, isPhoneInquiry, mailLink, payerPhrase, reasonOf, STATUS_LABELS, statusOf } from './frontdesk.logic';

type Action = 'accept' | 'info' | 'decline-draft' | 'rescreen' | 'decline' | 'take-over' | 'archive' | 'eligibility' | 'invite';

function Field({ label, children }: { label: string; children: string | null }) {
  return (
    <Stack gap={2}>
      <Text size="xs" fw={700} c="dimmed" tt="uppercase">
        {translate(label)}
      </Text>
      <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
        {children ? <ServiceText>{children}</ServiceText> : translate('Not provided')}
      </Text>
    </Stack>
  );
}

/** One inquiry with what can be done about it; only one action runs at a time. */
export function InquiryCard({ inquiry, agentName }: { inquiry: Inquiry; agentName: string }) {
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [draft, setDraft] = useState<{ subject: string; text: string } | null>(null);
  const status = statusOf(inquiry);
  const open = status === 'new' || status === 'contacted';

  const run = useMutation({
    mutationFn: async (action: Action) => {
      switch (action) {
        case 'accept':
          return accept(inquiry.id);
        case 'info':
        case 'decline-draft': {
          const answer = await draftReply(inquiry.id, action === 'info' ? 'info' : 'decline');
          setDraft({ subject: answer?.subject ?? '', text: answer?.text ?? '' });
          return null;
        }
        case 'rescreen':
          return rescreen(inquiry.id);
        case 'decline':
          return decline(inquiry.id);
        case 'take-over':
          return takeOver(inquiry.id);
        case 'archive':
          return archive(inquiry.id);
        default:
          // Benefits checks and portal invites for prospects are not part of this version.
          setNotice(phrase('This is not available yet'));
          return null;
      }
    },
    onMutate: () => {
      setError(null);
      setNotice(null);
    },
    onSuccess: (_data, action) => {
      if (action !== 'info' && action !== 'decline-draft' && action !== 'eligibility' && action !== 'invite') {
        void queryClient.invalidateQueries({ queryKey: frontDeskKeys.all });
      }
    },
    onError: (failure) => setError(failureText(failure, phrase('That action did not complete.'))),
  });

  const act = async (action: Action) => {
    if (run.isPending) return;
    if (action === 'decline') {
      const sure = await confirm({
        title: translate('Decline'),
        message: translate('Decline this inquiry? No chart will be created and the request will be closed.'),
        confirmLabel: translate('Decline'),
        danger: true,
      });
      if (!sure) return;
    }
    run.mutate(action);
  };
  const busy = (action: Action) => run.isPending && run.variables === action;
  const button = (action: Action, label: string, props: { variant?: string; color?: string; disabled?: boolean } = {}) => (
    <Button
      size="xs"
      variant={props.variant ?? 'default'}
      color={props.color}
      loading={busy(action)}
      disabled={props.disabled || (run.isPending && !busy(action))}
      onClick={() => void act(action)}
    >
      {translate(label)}
    </Button>
  );

  const insurance = [inquiry.therapist_payer_status ? translate(payerPhrase(inquiry.therapist_payer_status)) : null].filter(Boolean);
  const transcript = inquiry.phone_transcript ?? [];
  const mail = draft ? mailLink(inquiry.email, draft.subject, draft.text) : null;

  return (
    <Card withBorder radius="lg" padding="lg" component="article" aria-label={inquiry.name || translate('Unnamed inquiry')}>
      {dialogs}
      <Stack gap="md">
        <Group justify="space-between" align="flex-start" wrap="wrap">
          <Stack gap={4}>
            <Title order={2} fz={20}>
              {inquiry.name ? <ServiceText>{inquiry.name}</ServiceText> : translate('Unnamed inquiry')}
            </Title>
            <Group gap="xs">
              {isPhoneInquiry(inquiry) && (
                <Badge variant="light" color="grape" leftSection={<IconPhone size={12} />}>
                  {translate('Phone call')}
                </Badge>
              )}
              <Badge variant="light">{translate(STATUS_LABELS[status] ?? status)}</Badge>
              <Badge variant="outline" color="gray">
                {translate('Fit')}: {inquiry.fit_score ? <ServiceText>{inquiry.fit_score}</ServiceText> : translate('unknown')}
              </Badge>
              <Badge variant="outline" color="gray">
                {translate('Eligibility')}:{' '}
                {inquiry.eligibility_status && inquiry.eligibility_status !== 'not_checked' ? (
                  <ServiceText>{inquiry.eligibility_status}</ServiceText>
                ) : (
                  translate('not_checked')
                )}
              </Badge>
            </Group>
          </Stack>
          <Stack gap={2} align="flex-end">
            {inquiry.clinician_name && (
              <Text size="sm" c="dimmed">
                {translate('For')} <ServiceText>{inquiry.clinician_name}</ServiceText>
              </Text>
            )}
            {inquiry.created_at && (
              <Text size="sm" c="dimmed">
                {formatInstant(inquiry.created_at)}
              </Text>
            )}
          </Stack>
        </Group>

        {inquiry.crisis_flag ? (
          <Alert color="red" icon={<IconAlertTriangle size={18} />} title={translate('Crisis language detected')} role="alert">
            {translate('Review promptly. This is not a routine booking request; use your safety workflow before fit decisions.')}
          </Alert>
        ) : inquiry.risk_flag ? (
          <Alert color="orange" icon={<IconAlertTriangle size={18} />}>
            {translate('Safety-sensitive language detected. Review before replying.')}
          </Alert>
        ) : null}

        <Group gap="xs">
          {inquiry.email && (
            <Text size="sm">
              <ServiceText>{inquiry.email}</ServiceText>
            </Text>
          )}
          {inquiry.phone && (
            <Text size="sm" c="dimmed">
              <ServiceText>{inquiry.phone}</ServiceText>
            </Text>
          )}
          {inquiry.prospect_state && (
            <Badge variant="dot" color="gray">
              <ServiceText>{inquiry.prospect_state}</ServiceText>
            </Badge>
          )}
        </Group>

        <Stack gap={4}>
          <Text size="xs" fw={700} c="dimmed" tt="uppercase">
            {translate('AI summary')}
          </Text>
          <Text size="sm" c={inquiry.ai_summary ? undefined : 'dimmed'}>
            {inquiry.ai_summary ? (
              <ServiceText>{inquiry.ai_summary}</ServiceText>
            ) : (
              translate('No summary yet. Run screening to generate one.')
            )}
          </Text>
        </Stack>

        {isPhoneInquiry(inquiry) && (
          <Stack gap={4}>
            <Text size="xs" fw={700} c="dimmed" tt="uppercase">
              {translate('Transcript')}
            </Text>
            {transcript.length === 0 ? (
              <Text size="sm" c="dimmed">
                {translate('No transcript is attached yet.')}
              </Text>
            ) : (
              transcript.map((turn, index) => (
                <Text size="sm" key={index}>
                  <Text span fw={600}>
                    {turn.role === 'nuvo' ? agentName : translate('Caller')}:
                  </Text>{' '}
                  <ServiceText>{turn.text ?? ''}</ServiceText>
                </Text>
              ))
            )}
          </Stack>
        )}

        <Field label={phrase('Reason')}>{reasonOf(inquiry)}</Field>
        <Field label={phrase('Logistics')}>{flatten(inquiry.structured?.logistics) || inquiry.preferred_times || null}</Field>
        <Field label={phrase('Insurance')}>{insurance.join(' | ') || null}</Field>

        {notice && (
          <Alert color="gray" withCloseButton onClose={() => setNotice(null)}>
            {translate(notice)}
          </Alert>
        )}
        {error && (
          <Alert color="red" role="alert" withCloseButton onClose={() => setError(null)}>
            {error}
          </Alert>
        )}

        {draft && (
          <Card withBorder radius="md" padding="md" bg="var(--mantine-color-gray-0)">
            <Stack gap="xs">
              <Text fw={600}>
                <ServiceText>{draft.subject}</ServiceText>
              </Text>
              <Textarea value={draft.text} readOnly autosize minRows={4} aria-label={translate('Draft reply')} />
              <Group gap="xs">
                {mail && (
                  <Button component="a" href={mail} size="xs" variant="light">
                    {translate('Open email draft')}
                  </Button>
                )}
                <Button size="xs" variant="default" onClick={() => void copyText(`${draft.subject}\n\n${draft.text}`)}>
                  {translate('Copy draft')}
                </Button>
              </Group>
            </Stack>
          </Card>
        )}

        <Group gap="xs">
          {button('accept', phrase('Accept to chart'), { variant: 'filled', disabled: status === 'accepted' || !open })}
          {button('info', phrase('Draft reply'))}
          {button('decline-draft', phrase('Draft decline'))}
          {open && button('rescreen', phrase('Rescreen'))}
          {open && button('eligibility', phrase('Run eligibility'))}
          {open &&
            (inquiry.phone ? (
              button('invite', phrase('Send invite link'))
            ) : (
              <Tooltip label={translate('Add a phone number first')}>
                <span>{button('invite', phrase('Send invite link'), { disabled: true })}</span>
              </Tooltip>
            ))}
          {status === 'new' && button('take-over', phrase('Take over'))}
          {open && button('archive', phrase('Archive'))}
          {open && button('decline', phrase('Decline'), { color: 'red', variant: 'light' })}
        </Group>
        {status === 'accepted' && inquiry.patient_id ? (
          <Anchor component={Link} to={`/patients/${inquiry.patient_id}`} size="sm">
            {translate('Open chart')}
          </Anchor>
        ) : null}
      </Stack>
    </Card>
  );
}
