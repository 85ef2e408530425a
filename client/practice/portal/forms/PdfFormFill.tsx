import { Alert, Box, Button, Checkbox, Group, Loader, Paper, Stack, Text, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { clientFetch, failureText } from '../../../core/api';
import { translate } from '../../../core/i18n';
import { SignaturePad } from '../../../core/ui/SignaturePad';
import { get, keys, send } from '../portalApi';
import { formKeys } from './PortalForms';
import { renderPages, type RenderedPage } from './pdfRender';

export interface PdfFieldSpec {
  id: string;
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
  type: 'text' | 'date' | 'checkbox' | 'signature';
  label: string;
  value: string | boolean;
}

const MAX_WIDTH = 640;

/** The form's pages as images, or null while loading and when they cannot be drawn (fields then show as a list). */
function usePages(id: number, width: number): { pages: RenderedPage[] | null; failed: boolean } {
  const [pages, setPages] = useState<RenderedPage[] | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    void (async () => {
      try {
        const response = await clientFetch(`/client-portal/pdf-forms/${id}/file`, { headers: { Accept: 'application/pdf' } });
        if (!response.ok) throw new Error('file');
        const drawn = await renderPages(new Uint8Array(await response.arrayBuffer()), width);
        if (live) setPages(drawn);
      } catch {
        if (live) setFailed(true);
      }
    })();
    return () => {
      live = false;
    };
  }, [id, width]);
  return { pages, failed };
}

function FieldInput({ field, value, onChange }: { field: PdfFieldSpec; value: string | boolean; onChange: (v: string | boolean) => void }) {
  if (field.type === 'checkbox')
    return (
      <Checkbox
        aria-label={field.label || translate('Check box')}
        checked={value === true}
        onChange={(e) => onChange(e.currentTarget.checked)}
      />
    );
  return (
    <TextInput
      aria-label={field.label || translate('Field')}
      placeholder={field.label}
      type={field.type === 'date' ? 'date' : 'text'}
      size="xs"
      value={typeof value === 'string' ? value : ''}
      onChange={(e) => onChange(e.currentTarget.value)}
      styles={{ input: { height: '100%', minHeight: 0, background: 'rgba(255, 249, 196, 0.85)' } }}
      h="100%"
    />
  );
}

/** A PDF form sent by the clinician: fields laid over each page, a drawn signature, one submit. */
export function PdfFormFill({ id, onDone }: { id: number; onDone: () => void }) {
  const queryClient = useQueryClient();
  const frame = useRef<HTMLDivElement>(null);
  const [width] = useState(() => Math.min(MAX_WIDTH, Math.max(280, (typeof window !== 'undefined' ? window.innerWidth : MAX_WIDTH) - 72)));
  const form = useQuery({
    queryKey: formKeys.pdfForm(id),
    queryFn: ({ signal }) =>
      get<{ form: { id: number; title: string; fields: PdfFieldSpec[]; submitted_at: string | null } }>(
        `/client-portal/pdf-forms/${id}`,
        'Could not open the form',
        signal,
      ),
  });
  const { pages, failed } = usePages(id, width);
  const [values, setValues] = useState<Record<string, string | boolean>>({});
  const [signature, setSignature] = useState<string | null>(null);
  const fields = form.data?.form.fields ?? [];
  const needsSignature = fields.some((f) => f.type === 'signature');
  const submit = useMutation({
    mutationFn: () =>
      send(
        'POST',
        `/client-portal/pdf-forms/${id}/submit`,
        { values, signature_image: signature, signer_name: '' },
        'Please answer all required questions and sign.',
      ),
    onSuccess: () => {
      void queryClient.invalidateQueries({ queryKey: formKeys.pdfForms });
      void queryClient.invalidateQueries({ queryKey: keys.documents });
      onDone();
    },
  });
  if (form.isPending) return <Loader aria-label={translate('Loading…')} />;
  if (form.isError) return <Alert color="red">{failureText(form.error, translate('Could not open the form'))}</Alert>;
  const set = (fieldId: string) => (v: string | boolean) => setValues((all) => ({ ...all, [fieldId]: v }));
  const inputs = fields.filter((f) => f.type !== 'signature');
  return (
    <Paper withBorder radius="md" p="sm" data-testid="pdf-form-fill">
      <Stack gap="sm">
        <Title order={2} size="h4">
          {form.data.form.title}
        </Title>
        {!pages && !failed && <Loader size="sm" aria-label={translate('Loading…')} />}
        {pages && (
          <Stack gap="xs" ref={frame}>
            {pages.map((page, index) => (
              <Box
                key={index}
                pos="relative"
                w={page.width}
                h={page.height}
                style={{ maxWidth: '100%', boxShadow: '0 1px 4px rgba(0,0,0,.15)' }}
              >
                <img
                  src={page.image}
                  alt={translate('Page {n}', { n: index + 1 })}
                  width={page.width}
                  height={page.height}
                  style={{ display: 'block' }}
                />
                {inputs
                  .filter((f) => f.page === index)
                  .map((f) => (
                    <Box
                      key={f.id}
                      pos="absolute"
                      left={f.x * page.width}
                      top={f.y * page.height}
                      w={f.w * page.width}
                      h={Math.max(f.h * page.height, 18)}
                    >
                      <FieldInput field={f} value={values[f.id] ?? f.value} onChange={set(f.id)} />
                    </Box>
                  ))}
              </Box>
            ))}
          </Stack>
        )}
        {failed &&
          inputs.map((f) => (
            <div key={f.id}>
              <Text size="xs">{f.label}</Text>
              <FieldInput field={f} value={values[f.id] ?? f.value} onChange={set(f.id)} />
            </div>
          ))}
        {needsSignature && <SignaturePad onChange={(s) => setSignature(s?.pngDataUrl ?? null)} />}
        {submit.isError && (
          <Text size="sm" c="red" role="alert">
            {failureText(submit.error, translate('Please answer all required questions and sign.'))}
          </Text>
        )}
        <Group justify="flex-end">
          <Button variant="default" onClick={onDone}>
            {translate('Cancel')}
          </Button>
          <Button onClick={() => submit.mutate()} loading={submit.isPending} disabled={needsSignature && !signature}>
            {translate('Sign and submit')}
          </Button>
        </Group>
      </Stack>
    </Paper>
  );
}
