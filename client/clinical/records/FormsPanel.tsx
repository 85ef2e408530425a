import { Badge, Button, Group, Modal, Stack, Text, TextInput } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { useDialogs } from '../../core/lib/dialogs';
import { SignaturePad } from '../../core/ui/SignaturePad';
import type { ChartPanelProps } from '../chart';
import { send, type ChartForm } from './api';
import { FormBuilder } from './FormBuilder';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';
import { PARTY_LABEL } from './records.logic';

/** Forms built for this client: sent to the portal, answered, signed in person or there. */
export function FormsPanel({ patient }: ChartPanelProps) {
  const { query, act } = usePanelData<{ forms: ChartForm[] }>(patient.id, 'forms', `/patients/${patient.id}/forms`);
  const { confirm, dialogs } = useDialogs();
  const [building, setBuilding] = useState(false);
  const [viewing, setViewing] = useState<ChartForm | null>(null);
  const [signing, setSigning] = useState<{ form: ChartForm; party: string } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const path = `/patients/${patient.id}/forms`;
  const forms = query.data?.forms ?? [];

  const assign = async (form: ChartForm) =>
    setError(
      await act(
        () => send('POST', `${path}/${form.id}/assign`, { assigned: !form.assigned_to_client }, phrase('Could not update.')),
        phrase('Could not update.'),
      ),
    );
  const revise = async (form: ChartForm) =>
    setError(await act(() => send('POST', `${path}/${form.id}/revise`, {}, phrase('Could not add.')), phrase('Could not add.')));
  const remove = async (form: ChartForm) => {
    if (!(await confirm({ title: translate('Delete form'), message: translate('Delete this form?'), danger: true }))) return;
    setError(await act(() => send('DELETE', `${path}/${form.id}`, undefined, phrase('Delete failed')), phrase('Delete failed')));
  };
  const download = async (form: ChartForm) =>
    setError(await downloadAuthenticated(`${path}/${form.id}/download`, `form-${form.id}.pdf`, translate('Download failed')));

  return (
    <PanelCard
      title={translate('Forms & Signatures')}
      subtitle={translate('Forms you build for this client, answered in the portal or signed here in person.')}
      count={forms.length}
      testId="forms-panel"
      state={query}
      actions={
        !building && (
          <Button size="xs" variant="light" onClick={() => setBuilding(true)}>
            {translate('Build a form')}
          </Button>
        )
      }
    >
      {dialogs}
      {building && (
        <FormBuilder
          patientId={patient.id}
          onDone={async (body) => {
            const failed = await act(() => send('POST', path, body, phrase('Could not add.')), phrase('Could not add.'));
            if (!failed) setBuilding(false);
            return failed;
          }}
          onCancel={() => setBuilding(false)}
        />
      )}
      <ActionError message={error} />
      {forms.length === 0 && !building && <EmptyLine>{translate('No forms yet.')}</EmptyLine>}
      {forms.map((form) => (
        <Stack key={form.id} gap={4} data-testid="form-row">
          <Group justify="space-between" wrap="nowrap" align="flex-start">
            <div>
              <Group gap="xs">
                <Text size="sm" fw={600}>
                  {form.title}
                </Text>
                <Badge size="xs" variant="light" color={form.status === 'completed' ? 'teal' : form.status === 'void' ? 'gray' : 'blue'}>
                  {form.status === 'completed' ? translate('Completed') : form.status === 'void' ? translate('Void') : translate('Open')}
                </Badge>
                {form.assigned_to_client && form.status !== 'completed' && (
                  <Badge size="xs" variant="outline">
                    {translate('In portal')}
                  </Badge>
                )}
              </Group>
              <Text size="xs" c="dimmed">
                {[
                  form.submitted_at
                    ? translate('Submitted {date}', { date: formatInstant(form.submitted_at) })
                    : form.signatures.length === 0
                      ? translate('Not submitted yet')
                      : '',
                  ...form.signatures.map((s) =>
                    translate('signed by {name} ({party})', { name: s.signer_name, party: translate(PARTY_LABEL[s.party] ?? s.party) }),
                  ),
                ]
                  .filter(Boolean)
                  .join(' · ')}
              </Text>
            </div>
          </Group>
          <Group gap={4}>
            {form.unsigned_parties.map((party) => (
              <Button key={party} size="compact-xs" variant="light" onClick={() => setSigning({ form, party })}>
                {translate('Sign as {party}', { party: translate(PARTY_LABEL[party] ?? party) })}
              </Button>
            ))}
            {!form.locked && (
              <Button size="compact-xs" variant="subtle" onClick={() => void assign(form)}>
                {form.assigned_to_client ? translate('Unsend') : translate('Send to portal')}
              </Button>
            )}
            {form.has_responses && (
              <Button size="compact-xs" variant="subtle" onClick={() => setViewing(form)}>
                {translate('View responses')}
              </Button>
            )}
            <Button size="compact-xs" variant="subtle" onClick={() => void download(form)}>
              {translate('PDF')}
            </Button>
            {form.locked ? (
              <Button size="compact-xs" variant="subtle" onClick={() => void revise(form)}>
                {translate('New version')}
              </Button>
            ) : (
              <Button size="compact-xs" variant="subtle" color="red" onClick={() => void remove(form)}>
                {translate('Delete')}
              </Button>
            )}
          </Group>
        </Stack>
      ))}
      <Modal opened={viewing !== null} onClose={() => setViewing(null)} title={viewing?.title} size="lg">
        <Stack gap="xs">
          {viewing?.fields_json.map((q) => (
            <div key={q.id}>
              <Text size="sm" fw={600}>
                {q.label}
              </Text>
              {q.type !== 'statement' && <Text size="sm">{formatAnswer(viewing.responses_json?.[q.id])}</Text>}
            </div>
          ))}
        </Stack>
      </Modal>
      {signing && (
        <SignInPerson
          form={signing.form}
          party={signing.party}
          onClose={() => setSigning(null)}
          onSign={async (name, image) => {
            const failed = await act(
              () =>
                send(
                  'POST',
                  `${path}/${signing.form.id}/sign`,
                  { party: signing.party, signer_name: name || null, signature_image: image },
                  phrase('Could not update.'),
                ),
              phrase('Could not update.'),
            );
            if (!failed) setSigning(null);
            return failed;
          }}
        />
      )}
    </PanelCard>
  );
}

const formatAnswer = (value: unknown) =>
  value === undefined || value === null || value === ''
    ? translate('(no answer)')
    : Array.isArray(value)
      ? value.join(', ')
      : String(value);

/** An in-person signature: the signer's name and a drawn signature, for one party. */
function SignInPerson({
  form,
  party,
  onClose,
  onSign,
}: {
  form: ChartForm;
  party: string;
  onClose: () => void;
  onSign: (name: string, image: string) => Promise<string | null>;
}) {
  const [name, setName] = useState('');
  const [image, setImage] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  return (
    <Modal opened onClose={onClose} title={translate('Sign “{title}”', { title: form.title })} size="lg">
      <Stack gap="sm">
        <TextInput
          label={translate('Name of the {party} signing:', { party: translate(PARTY_LABEL[party] ?? party) })}
          value={name}
          onChange={(e) => setName(e.currentTarget.value)}
          data-autofocus
        />
        <SignaturePad onChange={(signature) => setImage(signature?.pngDataUrl ?? null)} />
        <ActionError message={error} />
        <Group justify="flex-end" gap="xs">
          <Button variant="default" onClick={onClose}>
            {translate('Cancel')}
          </Button>
          <Button
            disabled={!image}
            loading={busy}
            onClick={async () => {
              setBusy(true);
              setError(await onSign(name.trim(), image ?? ''));
              setBusy(false);
            }}
          >
            {translate('Sign')}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}

export default FormsPanel;
