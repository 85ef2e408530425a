import { Badge, Button, Chip, FileButton, Group, Select, Stack, Text, TextInput } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { useDialogs } from '../../core/lib/dialogs';
import { asJpegIfHeic } from '../../core/lib/heic';
import type { ChartPanelProps } from '../chart';
import { send, upload, type ChartDocument } from './api';
import { DocumentPreview } from './DocumentPreview';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';
import { DOCUMENT_KINDS, kindLabel, photoLabel } from './records.logic';

export const ACCEPTED = '.pdf,.docx,.doc,.txt,.png,.jpg,.jpeg,.webp,.heic,.heif';
const PREVIEWABLE = (doc: ChartDocument) => doc.is_image || doc.file_type === 'pdf';

/** Uploads a file to the chart, a HEIC photo first made a JPEG (or sent as it is when that fails). */
async function uploadDocument(patientId: number, chosen: File, kind: string, label: string, fallback: string, camera = false) {
  // A photo that cannot be converted goes up as it was chosen rather than not at all.
  const file = await asJpegIfHeic(chosen, { quality: 0.92 }).catch(() => chosen);
  const form = new FormData();
  form.append('file', file);
  form.append('document_kind', kind);
  form.append('document_label', camera ? photoLabel(translate(kindLabel(kind)), label, new Date()) : label.trim());
  return upload(`/patients/${patientId}/documents`, form, fallback);
}

function useDocuments(patientId: number) {
  return usePanelData<{ documents: ChartDocument[] }>(patientId, 'documents', `/patients/${patientId}/documents`);
}

function DocumentRow({
  patientId,
  doc,
  onPreview,
  onDelete,
}: {
  patientId: number;
  doc: ChartDocument;
  onPreview: () => void;
  onDelete: () => void;
}) {
  const [error, setError] = useState<string | null>(null);
  const path = `/patients/${patientId}/documents/${doc.id}/download`;
  return (
    <Stack gap={2} data-testid="document-row">
      <Group justify="space-between" wrap="wrap" gap="xs">
        <div style={{ minWidth: 0 }}>
          <Group gap="xs" wrap="wrap">
            <Text size="sm" fw={600} truncate>
              {doc.document_label || doc.original_name}
            </Text>
            <Badge size="xs" variant="light" color="gray">
              {translate(kindLabel(doc.document_kind))}
            </Badge>
            {doc.locked && (
              <Badge size="xs" variant="light" color="teal">
                {translate('Signed')}
              </Badge>
            )}
          </Group>
          <Text size="xs" c="dimmed">
            {doc.original_name} · {formatInstant(doc.created_at)}
          </Text>
        </div>
        <Group gap={4} wrap="nowrap">
          {PREVIEWABLE(doc) && (
            <Button size="compact-xs" variant="subtle" onClick={onPreview}>
              {translate('Preview')}
            </Button>
          )}
          <Button
            size="compact-xs"
            variant="subtle"
            onClick={async () => setError(await downloadAuthenticated(path, doc.original_name, translate('Download failed')))}
          >
            {translate('Download')}
          </Button>
          {!doc.locked && (
            <Button size="compact-xs" variant="subtle" color="red" onClick={onDelete}>
              {translate('Delete')}
            </Button>
          )}
        </Group>
      </Group>
      <ActionError message={error} />
    </Stack>
  );
}

/** The chart's documents: upload by kind, filter by kind, preview PDFs and images, download. */
export function DocumentVault({ patient }: ChartPanelProps) {
  const { query, act, busy } = useDocuments(patient.id);
  const { confirm, dialogs } = useDialogs();
  const [kind, setKind] = useState('other');
  const [label, setLabel] = useState('');
  const [filter, setFilter] = useState<string>('all');
  const [preview, setPreview] = useState<ChartDocument | null>(null);
  const [error, setError] = useState<string | null>(null);
  const documents = (query.data?.documents ?? []).filter((doc) => doc.document_kind !== 'intake_source');
  const kinds = [...new Set(documents.map((doc) => doc.document_kind))];
  const shown = filter === 'all' ? documents : documents.filter((doc) => doc.document_kind === filter);

  const choose = async (file: File | null, camera = false) => {
    if (!file) return;
    const failed = await act(() => uploadDocument(patient.id, file, kind, label, phrase('Upload failed'), camera), phrase('Upload failed'));
    setError(failed);
    if (!failed) setLabel('');
  };
  const remove = async (doc: ChartDocument) => {
    if (!(await confirm({ title: translate('Delete document'), message: translate('Delete this document?'), danger: true }))) return;
    setError(
      await act(
        () => send('DELETE', `/patients/${patient.id}/documents/${doc.id}`, undefined, phrase('Delete failed')),
        phrase('Delete failed'),
      ),
    );
  };

  return (
    <PanelCard
      title={translate('Documents')}
      subtitle={translate('Files kept with this chart, visible only to you.')}
      count={documents.length}
      testId="document-vault"
      state={query}
    >
      {dialogs}
      <Group gap="xs" align="flex-end" wrap="wrap">
        <Select
          size="xs"
          label={translate('Kind')}
          w={170}
          data={DOCUMENT_KINDS.map(([value, text]) => ({ value, label: translate(text) }))}
          value={kind}
          allowDeselect={false}
          onChange={(v) => setKind(v ?? 'other')}
        />
        <TextInput
          size="xs"
          label={translate('Label (optional)')}
          value={label}
          onChange={(e) => setLabel(e.currentTarget.value)}
          style={{ flex: 1, minWidth: 140 }}
        />
        <FileButton accept={ACCEPTED} onChange={(file) => void choose(file)}>
          {(props) => (
            <Button size="xs" loading={busy} {...props}>
              {translate('Upload')}
            </Button>
          )}
        </FileButton>
        <FileButton accept="image/*" capture="environment" onChange={(file) => void choose(file, true)}>
          {(props) => (
            <Button size="xs" variant="default" {...props}>
              {translate('Take photo')}
            </Button>
          )}
        </FileButton>
      </Group>
      <ActionError message={error} />
      {kinds.length > 1 && (
        <Chip.Group value={filter} onChange={(value) => setFilter(value as string)}>
          <Group gap={6}>
            <Chip value="all" size="xs">
              {translate('All')}
            </Chip>
            {kinds.map((k) => (
              <Chip key={k} value={k} size="xs">
                {translate(kindLabel(k))}
              </Chip>
            ))}
          </Group>
        </Chip.Group>
      )}
      {documents.length === 0 && <EmptyLine>{translate('No documents yet.')}</EmptyLine>}
      {shown.map((doc) => (
        <DocumentRow key={doc.id} patientId={patient.id} doc={doc} onPreview={() => setPreview(doc)} onDelete={() => void remove(doc)} />
      ))}
      {preview && (
        <DocumentPreview
          path={`/patients/${patient.id}/documents/${preview.id}/download`}
          document={preview}
          onClose={() => setPreview(null)}
        />
      )}
    </PanelCard>
  );
}

/** Outside records kept to fill the profile from: referral letters, prior assessments. */
export function IntakeSources({ patient }: ChartPanelProps) {
  const { query, act, busy } = useDocuments(patient.id);
  const queryClient = useQueryClient();
  const [error, setError] = useState<string | null>(null);
  const [applied, setApplied] = useState<number | null>(null);
  const sources = (query.data?.documents ?? []).filter((doc) => doc.document_kind === 'intake_source');
  const add = async (file: File | null) => {
    if (file)
      setError(await act(() => uploadDocument(patient.id, file, 'intake_source', '', phrase('Upload failed')), phrase('Upload failed')));
  };
  const apply = async (doc: ChartDocument) => {
    setApplied(null);
    const failed = await act(async () => {
      await send('POST', '/ai/document-to-profile', { patientId: patient.id, documentId: doc.id }, phrase('Could not update.'));
      // The chart shows the record the service filled in.
      await queryClient.invalidateQueries({ queryKey: ['patients'] });
    }, phrase('Could not update.'));
    setError(failed);
    if (!failed) setApplied(doc.id);
  };
  return (
    <PanelCard
      title={translate('Intake sources')}
      subtitle={translate('Outside records the profile can be filled from.')}
      count={sources.length}
      testId="intake-sources"
      state={query}
      actions={
        <FileButton accept={ACCEPTED} onChange={(file) => void add(file)}>
          {(props) => (
            <Button size="xs" variant="light" loading={busy} {...props}>
              {translate('Add source')}
            </Button>
          )}
        </FileButton>
      }
    >
      <ActionError message={error} />
      {sources.length === 0 && <EmptyLine>{translate('No intake sources yet.')}</EmptyLine>}
      {sources.map((doc) => (
        <Group key={doc.id} justify="space-between" wrap="nowrap">
          <Text size="sm">{doc.document_label || doc.original_name}</Text>
          <Group gap={4}>
            {applied === doc.id && (
              <Text size="xs" c="teal">
                {translate('Profile updated')}
              </Text>
            )}
            <Button size="compact-xs" variant="light" onClick={() => void apply(doc)}>
              {translate('Apply to Profile')}
            </Button>
          </Group>
        </Group>
      ))}
    </PanelCard>
  );
}

export default DocumentVault;
