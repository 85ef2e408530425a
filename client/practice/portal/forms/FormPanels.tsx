import {
  Alert,
  Badge,
  Button,
  Checkbox,
  Group,
  Loader,
  NumberInput,
  Paper,
  Radio,
  Select,
  Stack,
  Text,
  Textarea,
  TextInput,
  Title,
} from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../../core/api';
import { translate } from '../../../core/i18n';
import { SignaturePad } from '../../../core/ui/SignaturePad';
import { get, send } from '../portalApi';
import {
  byPacket,
  isSignable,
  missingAnswers,
  openFirst,
  type PortalForm,
  type PortalFormField,
  type SignatureRequest,
} from './portalForms.logic';

export const panelKeys = {
  forms: ['client-portal', 'forms'] as const,
  signatures: ['client-portal', 'signatures'] as const,
};

function FieldControl({ field, value, onChange }: { field: PortalFormField; value: unknown; onChange: (v: unknown) => void }) {
  const label = field.label;
  const options = field.options ?? [];
  switch (field.type) {
    case 'statement':
      return <Text size="sm">{label}</Text>;
    case 'long_text':
      return (
        <Textarea
          label={label}
          required={field.required}
          autosize
          minRows={3}
          maxLength={5000}
          value={String(value ?? '')}
          onChange={(e) => onChange(e.currentTarget.value)}
        />
      );
    case 'select':
      return <Select label={label} required={field.required} data={options} value={(value as string) || null} onChange={onChange} />;
    case 'radio':
      return (
        <Radio.Group label={label} required={field.required} value={(value as string) ?? ''} onChange={onChange}>
          <Stack gap={4} mt={4}>
            {options.map((o) => (
              <Radio key={o} value={o} label={o} />
            ))}
          </Stack>
        </Radio.Group>
      );
    case 'yesno':
      return (
        <Radio.Group label={label} required={field.required} value={(value as string) ?? ''} onChange={onChange}>
          <Group gap="md" mt={4}>
            <Radio value="Yes" label={translate('Yes')} />
            <Radio value="No" label={translate('No')} />
          </Group>
        </Radio.Group>
      );
    case 'checkbox':
      return (
        <Checkbox.Group label={label} required={field.required} value={(value as string[]) ?? []} onChange={onChange}>
          <Stack gap={4} mt={4}>
            {options.map((o) => (
              <Checkbox key={o} value={o} label={o} />
            ))}
          </Stack>
        </Checkbox.Group>
      );
    case 'date':
      return (
        <TextInput
          type="date"
          label={label}
          required={field.required}
          value={String(value ?? '')}
          onChange={(e) => onChange(e.currentTarget.value)}
        />
      );
    case 'number':
      return <NumberInput label={label} required={field.required} value={(value as number) ?? ''} onChange={onChange} />;
    default:
      return (
        <TextInput
          label={label}
          required={field.required}
          maxLength={1000}
          value={String(value ?? '')}
          onChange={(e) => onChange(e.currentTarget.value)}
        />
      );
  }
}

/** One clinician-built form: every question, the typed name as the signature, one submit. */
export function FormFill({ id, onDone }: { id: number; onDone: () => void }) {
  const queryClient = useQueryClient();
  const form = useQuery({
    queryKey: [...panelKeys.forms, id],
    queryFn: ({ signal }) => get<{ form: PortalForm }>(`/client-portal/forms/${id}`, 'Could not open this form', signal),
  });
  const [answers, setAnswers] = useState<Record<string, unknown>>({});
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [guidance, setGuidance] = useState<string | null>(null);
  const submit = useMutation({
    mutationFn: () =>
      send<{ safety_guidance?: string }>(
        'POST',
        `/client-portal/forms/${id}/submit`,
        { responses: answers, signature_name: name.trim() },
        'Please answer all required questions and sign.',
      ),
    onSuccess: (answer) => {
      void queryClient.invalidateQueries({ queryKey: panelKeys.forms });
      if (answer?.safety_guidance) setGuidance(answer.safety_guidance);
      else onDone();
    },
    onError: (e) => setError(failureText(e, translate('Please answer all required questions and sign.'))),
  });
  if (form.isPending) return <Loader aria-label={translate('Loading…')} />;
  if (form.isError) return <Alert color="red">{failureText(form.error, translate('Could not open this form'))}</Alert>;
  const fields = form.data.form.fields ?? [];
  const go = () => {
    if (missingAnswers(fields, answers).length > 0 || !name.trim())
      return setError(translate('Please answer all required questions and sign.'));
    setError(null);
    submit.mutate();
  };
  return (
    <Paper withBorder radius="md" p="md" data-testid="portal-form-fill">
      <Stack gap="sm">
        <Title order={2} size="h4">
          {form.data.form.title}
        </Title>
        {form.data.form.body && <Text size="sm">{form.data.form.body}</Text>}
        {fields.map((f) => (
          <FieldControl key={f.id} field={f} value={answers[f.id]} onChange={(v) => setAnswers((a) => ({ ...a, [f.id]: v }))} />
        ))}
        <TextInput
          label={translate('Your full name')}
          description={translate('Typing your name acts as your electronic signature.')}
          value={name}
          maxLength={200}
          onChange={(e) => setName(e.currentTarget.value)}
        />
        {guidance && (
          <Alert color="red" variant="light" title={translate('Need immediate support?')}>
            {guidance}
          </Alert>
        )}
        {error && (
          <Text size="sm" c="red" role="alert">
            {error}
          </Text>
        )}
        <Group justify="flex-end">
          <Button variant="default" onClick={onDone}>
            {guidance ? translate('Done') : translate('Cancel')}
          </Button>
          {!guidance && (
            <Button onClick={go} loading={submit.isPending}>
              {translate('Submit')}
            </Button>
          )}
        </Group>
      </Stack>
    </Paper>
  );
}

/** One signature request: the consent box, then a typed legal name or a drawn signature. */
export function SignRequest({ request, onDone }: { request: SignatureRequest; onDone: () => void }) {
  const queryClient = useQueryClient();
  const [agree, setAgree] = useState(false);
  const [typed, setTyped] = useState('');
  const [drawn, setDrawn] = useState<string | null>(null);
  const sign = useMutation({
    mutationFn: () =>
      send(
        'POST',
        `/client-portal/signatures/${request.id}/sign`,
        { agree, signature_typed: typed.trim() || null, signature_image: drawn },
        'Could not sign this document',
      ),
    onSuccess: () => {
      void queryClient.invalidateQueries({ queryKey: panelKeys.signatures });
      onDone();
    },
  });
  return (
    <Paper withBorder radius="md" p="md" data-testid="signature-request">
      <Stack gap="sm">
        <Title order={2} size="h4">
          {request.title}
        </Title>
        <Checkbox
          checked={agree}
          onChange={(e) => setAgree(e.currentTarget.checked)}
          label={translate(
            'I agree to sign this document electronically and understand this signature will be attached to the signed record.',
          )}
        />
        <TextInput label={translate('Your legal name')} value={typed} maxLength={200} onChange={(e) => setTyped(e.currentTarget.value)} />
        <SignaturePad onChange={(s) => setDrawn(s?.pngDataUrl ?? null)} />
        {sign.isError && (
          <Text size="sm" c="red" role="alert">
            {failureText(sign.error, translate('Could not sign this document'))}
          </Text>
        )}
        <Group justify="flex-end">
          <Button variant="default" onClick={onDone}>
            {translate('Cancel')}
          </Button>
          <Button disabled={!agree || (!typed.trim() && !drawn)} loading={sign.isPending} onClick={() => sign.mutate()}>
            {translate('Sign')}
          </Button>
        </Group>
      </Stack>
    </Paper>
  );
}

/** Clinician-built forms and signature requests waiting in the portal; hidden when there are none. */
export function FormAndSignatureLists() {
  const [openForm, setOpenForm] = useState<number | null>(null);
  const [signing, setSigning] = useState<SignatureRequest | null>(null);
  const forms = useQuery({
    queryKey: panelKeys.forms,
    queryFn: ({ signal }) => get<{ forms: PortalForm[] }>('/client-portal/forms', 'Could not open the form', signal),
    retry: false,
  });
  const signatures = useQuery({
    queryKey: panelKeys.signatures,
    queryFn: ({ signal }) =>
      get<{ requests: SignatureRequest[] }>('/client-portal/signatures', 'Could not open the signature request', signal),
    retry: false,
  });
  if (openForm !== null) return <FormFill id={openForm} onDone={() => setOpenForm(null)} />;
  if (signing) return <SignRequest request={signing} onDone={() => setSigning(null)} />;
  const list = openFirst(forms.data?.forms ?? []);
  const packets = byPacket(signatures.data?.requests ?? []);
  return (
    <>
      {list.map((f) => (
        <Paper key={`form-${f.id}`} withBorder radius="md" p="sm" data-testid="portal-form">
          <Group justify="space-between" wrap="nowrap">
            <div style={{ minWidth: 0 }}>
              <Text fw={600} truncate>
                {f.title}
              </Text>
              <Text size="xs" c="dimmed">
                {f.submitted_at ? translate('Submitted') : translate('Tap to fill out')}
              </Text>
            </div>
            {!f.submitted_at && (
              <Button size="xs" onClick={() => setOpenForm(f.id)}>
                {translate('Fill out')}
              </Button>
            )}
          </Group>
        </Paper>
      ))}
      {packets.map((p) => (
        <Paper key={p.key} withBorder radius="md" p="sm" data-testid="signature-packet">
          <Group justify="space-between">
            <Text fw={600}>{p.title}</Text>
            <Badge variant="light">{translate('{signed} of {total} signed', { signed: p.signed, total: p.requests.length })}</Badge>
          </Group>
          {p.requests.map((r) => (
            <Group key={r.id} justify="space-between" mt={6}>
              <Text size="sm">{r.title}</Text>
              {isSignable(r) ? (
                <Button size="xs" onClick={() => setSigning(r)}>
                  {translate('Sign')}
                </Button>
              ) : (
                <Badge color={r.status === 'signed' ? 'teal' : 'gray'} variant="light">
                  {r.status === 'signed' ? translate('Signed') : translate('Closed')}
                </Badge>
              )}
            </Group>
          ))}
        </Paper>
      ))}
    </>
  );
}
