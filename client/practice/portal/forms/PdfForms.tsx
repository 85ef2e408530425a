import {
  ActionIcon,
  Badge,
  Box,
  Button,
  FileButton,
  Group,
  Loader,
  Paper,
  SegmentedControl,
  Select,
  Stack,
  Text,
  TextInput,
  Title,
} from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState, type MouseEvent } from 'react';
import { apiFetch, apiUpload, failureText, getJson, readBody, sendJson } from '../../../core/api';
import { translate } from '../../../core/i18n';
import { formatInstant } from '../../../core/lib/dates';
import { useDialogs } from '../../../core/lib/dialogs';
import { LoadFailed } from '../../../core/ui/LoadFailed';
import { placeField, type FieldType } from './builder.logic';
import type { PdfFieldSpec } from './PdfFormFill';
import { renderPages, type RenderedPage } from './pdfRender';

interface BuilderForm {
  id: number;
  title: string;
  page_count: number;
  patient_id: number | null;
  assigned: boolean;
  has_fields: boolean;
  status: 'filled' | 'draft';
  submitted_at: string | null;
  fields?: PdfFieldSpec[];
}

const LIST_KEY = ['pdf-forms'];
const WIDTH = 680;

function Editor({ form, onClose }: { form: BuilderForm; onClose: () => void }) {
  const queryClient = useQueryClient();
  const [fields, setFields] = useState<PdfFieldSpec[]>(form.fields ?? []);
  const [type, setType] = useState<FieldType>('text');
  const [pages, setPages] = useState<RenderedPage[] | null>(null);
  const [pageError, setPageError] = useState(false);
  const [patient, setPatient] = useState<string | null>(form.patient_id ? String(form.patient_id) : null);
  const [assigned, setAssigned] = useState(form.assigned);
  const patients = useQuery({
    queryKey: ['patients', 'for-pdf-forms'],
    queryFn: ({ signal }) => getJson<{ id: number; display_name: string }[]>('/patients', { fallback: 'Could not load clients.', signal }),
  });
  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const response = await apiFetch(`/pdf-forms/${form.id}/download`, { headers: { Accept: 'application/pdf' } });
        if (!response.ok) throw new Error('file');
        const drawn = await renderPages(new Uint8Array(await response.arrayBuffer()), WIDTH);
        if (live) setPages(drawn);
      } catch {
        if (live) setPageError(true);
      }
    })();
    return () => {
      live = false;
    };
  }, [form.id]);
  const save = useMutation({
    mutationFn: () =>
      sendJson<{ form: BuilderForm }>(
        'PUT',
        `/pdf-forms/${form.id}`,
        { fields, patient_id: patient ? Number(patient) : null },
        { fallback: 'Could not save the form.' },
      ),
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: LIST_KEY }),
  });
  const assign = useMutation({
    mutationFn: async (next: boolean) => {
      await save.mutateAsync();
      return sendJson<{ form: BuilderForm }>(
        'POST',
        `/pdf-forms/${form.id}/assign`,
        { assigned: next },
        { fallback: 'Could not send the form.' },
      );
    },
    onSuccess: (answer) => {
      setAssigned(answer.form.assigned);
      void queryClient.invalidateQueries({ queryKey: LIST_KEY });
    },
  });
  const place = (page: number, rendered: RenderedPage) => (event: MouseEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget && !(event.target instanceof HTMLImageElement)) return;
    const box = event.currentTarget.getBoundingClientRect();
    const x = (event.clientX - box.left) / rendered.width;
    const y = (event.clientY - box.top) / rendered.height;
    setFields((all) => [...all, placeField(type, page, x, y)]);
  };
  const update = (id: string, change: Partial<PdfFieldSpec>) => setFields((all) => all.map((f) => (f.id === id ? { ...f, ...change } : f)));
  return (
    <Stack gap="sm" data-testid="pdf-form-editor">
      <Group justify="space-between">
        <Title order={2} size="h4">
          {form.title}
        </Title>
        <Button variant="subtle" onClick={onClose}>
          {translate('Back to forms')}
        </Button>
      </Group>
      <Group gap="sm">
        <SegmentedControl
          value={type}
          onChange={(v) => setType(v as FieldType)}
          data={[
            { value: 'text', label: `+ ${translate('Text')}` },
            { value: 'date', label: `+ ${translate('Date')}` },
            { value: 'checkbox', label: `+ ${translate('Checkbox')}` },
            { value: 'signature', label: `+ ${translate('Signature')}` },
          ]}
        />
        <Text size="xs" c="dimmed">
          {translate('Pick a type, then click on the page.')}
        </Text>
      </Group>
      <Group gap="sm" align="flex-end">
        <Select
          label={translate('Client')}
          placeholder={translate('None (fill it yourself)')}
          clearable
          searchable
          value={patient}
          onChange={setPatient}
          data={(patients.data ?? []).map((p) => ({ value: String(p.id), label: p.display_name }))}
        />
        <Button onClick={() => save.mutate()} loading={save.isPending}>
          {translate('Save')}
        </Button>
        <Button
          variant={assigned ? 'light' : 'filled'}
          disabled={!patient}
          loading={assign.isPending}
          onClick={() => assign.mutate(!assigned)}
        >
          {assigned ? translate('Sent to client ✓ (tap to unsend)') : translate('Send to client to fill')}
        </Button>
      </Group>
      {(save.isError || assign.isError) && (
        <Text c="red" size="sm" role="alert">
          {failureText(save.error ?? assign.error, translate('Could not save the form.'))}
        </Text>
      )}
      {!pages && !pageError && <Loader size="sm" aria-label={translate('Loading…')} />}
      {pageError && <Text c="red">{translate('Could not open the form')}</Text>}
      {pages?.map((rendered, index) => (
        <Box
          key={index}
          pos="relative"
          w={rendered.width}
          h={rendered.height}
          onClick={place(index, rendered)}
          style={{ cursor: 'crosshair', boxShadow: '0 1px 4px rgba(0,0,0,.15)' }}
          data-testid="pdf-page"
        >
          <img
            src={rendered.image}
            alt={translate('Page {n}', { n: index + 1 })}
            width={rendered.width}
            height={rendered.height}
            style={{ display: 'block' }}
          />
          {fields
            .filter((f) => f.page === index)
            .map((f) => (
              <Box
                key={f.id}
                pos="absolute"
                left={f.x * rendered.width}
                top={f.y * rendered.height}
                w={Math.max(f.w * rendered.width, 60)}
                h={Math.max(f.h * rendered.height, 18)}
                style={{ border: '1px dashed var(--mantine-color-blue-6)', background: 'rgba(34,139,230,.08)' }}
              >
                <Group gap={2} wrap="nowrap" h="100%">
                  <TextInput
                    size="xs"
                    variant="unstyled"
                    placeholder={translate(
                      f.type === 'signature' ? 'Signature' : f.type === 'date' ? 'Date' : f.type === 'checkbox' ? 'Checkbox' : 'Text',
                    )}
                    aria-label={translate('Field label')}
                    value={f.label}
                    onChange={(e) => update(f.id, { label: e.currentTarget.value })}
                    style={{ flex: 1 }}
                  />
                  <ActionIcon
                    size="xs"
                    variant="subtle"
                    color="red"
                    aria-label={translate('Remove field')}
                    onClick={() => setFields((all) => all.filter((x) => x.id !== f.id))}
                  >
                    ×
                  </ActionIcon>
                </Group>
              </Box>
            ))}
        </Box>
      ))}
    </Stack>
  );
}

/** "/pdf-forms": the clinician's PDF forms, the builder that places fields on them, and sending one to a client. */
export function PdfForms() {
  const queryClient = useQueryClient();
  const [editing, setEditing] = useState<BuilderForm | null>(null);
  const { confirm, dialogs } = useDialogs();
  const list = useQuery({
    queryKey: LIST_KEY,
    queryFn: ({ signal }) => getJson<{ forms: BuilderForm[] }>('/pdf-forms', { fallback: 'Could not load your forms.', signal }),
  });
  const upload = useMutation({
    mutationFn: async (file: File) => {
      const body = new FormData();
      body.append('pdf', file);
      body.append('title', file.name.replace(/\.pdf$/i, ''));
      const response = await apiUpload('/pdf-forms', body);
      const answer = (await readBody(response)) as { form?: BuilderForm; error?: string } | null;
      if (!response.ok || !answer?.form) throw new Error(answer?.error ?? translate('Could not upload the file.'));
      return answer.form;
    },
    onSuccess: (form) => {
      setEditing(form);
      void queryClient.invalidateQueries({ queryKey: LIST_KEY });
    },
  });
  const remove = useMutation({
    mutationFn: (id: number) => sendJson('DELETE', `/pdf-forms/${id}`, undefined, { fallback: 'Could not delete the form.' }),
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: LIST_KEY }),
  });
  const open = async (id: number) => {
    const answer = await getJson<{ form: BuilderForm }>(`/pdf-forms/${id}`, { fallback: 'Could not open the form' });
    setEditing(answer.form);
  };
  if (editing) return <Editor form={editing} onClose={() => setEditing(null)} />;
  return (
    <Stack gap="md" maw={900}>
      {dialogs}
      <Group justify="space-between">
        <Title order={1} size="h2">
          {translate('PDF forms')}
        </Title>
        <FileButton accept="application/pdf" onChange={(file) => file && upload.mutate(file)}>
          {(props) => (
            <Button {...props} loading={upload.isPending}>
              {translate('Upload a PDF')}
            </Button>
          )}
        </FileButton>
      </Group>
      {upload.isError && (
        <Text c="red" size="sm" role="alert">
          {upload.error.message}
        </Text>
      )}
      {list.isPending && <Loader aria-label={translate('Loading…')} />}
      {list.isError && (
        <LoadFailed message={failureText(list.error, translate('Could not load your forms.'))} onRetry={() => void list.refetch()} />
      )}
      {list.data?.forms.length === 0 && (
        <Text c="dimmed" size="sm">
          {translate('No forms yet. Upload a PDF to place fields on it.')}
        </Text>
      )}
      {list.data?.forms.map((form) => (
        <Paper key={form.id} withBorder radius="md" p="sm" data-testid="pdf-form-row">
          <Group justify="space-between">
            <div>
              <Text fw={600}>{form.title}</Text>
              <Group gap={6}>
                <Text size="xs" c="dimmed">
                  {translate('{n} pages', { n: form.page_count })}
                </Text>
                {form.submitted_at && (
                  <Badge color="teal" variant="light" size="sm">
                    {translate('Client submitted')} {formatInstant(form.submitted_at)}
                  </Badge>
                )}
              </Group>
            </div>
            <Group gap="xs">
              <Button size="xs" variant="default" onClick={() => void open(form.id)}>
                {translate('Edit')}
              </Button>
              <Button
                size="xs"
                variant="subtle"
                color="red"
                onClick={() =>
                  void confirm({
                    title: translate('Delete this form?'),
                    message: form.title,
                    danger: true,
                    confirmLabel: translate('Delete'),
                  }).then((ok) => ok && remove.mutate(form.id))
                }
              >
                {translate('Delete')}
              </Button>
            </Group>
          </Group>
        </Paper>
      ))}
    </Stack>
  );
}

export default PdfForms;
