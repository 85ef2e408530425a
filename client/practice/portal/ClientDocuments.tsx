import { Button, FileButton, Group, Loader, Paper, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useSearchParams } from 'react-router';
import { PdfFormFill } from './forms/PdfFormFill';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { downloadDocument, get, keys, uploadDocument, type PortalDocument } from './portalApi';
import { PortalForms } from './forms/PortalForms';

const SOURCE: Record<PortalDocument['source'], string> = {
  client_upload: phrase('You uploaded'),
  shared: phrase('Shared by your clinician'),
  pdf_form: phrase('Signed form'),
};

/** "/client/documents": forms waiting to be filled, files the clinician shared and the client's own uploads. */
export function ClientDocuments() {
  const queryClient = useQueryClient();
  const [params, setParams] = useSearchParams();
  const pdf = Number(params.get('pdf'));
  const [downloadError, setDownloadError] = useState<string | null>(null);
  const list = useQuery({
    queryKey: keys.documents,
    queryFn: ({ signal }) => get<{ documents: PortalDocument[] }>('/client-portal/documents', 'Could not open the document', signal),
  });
  const upload = useMutation({
    mutationFn: uploadDocument,
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: keys.documents }),
  });
  return (
    <Stack gap="md" maw={720}>
      <Group justify="space-between">
        <Title order={1} size="h2">
          {translate('Documents')}
        </Title>
        <FileButton
          onChange={(file) => file && upload.mutate(file)}
          accept="application/pdf,image/jpeg,image/png,image/webp,image/heic,image/heif"
        >
          {(props) => (
            <Button {...props} loading={upload.isPending}>
              {translate('Upload a file')}
            </Button>
          )}
        </FileButton>
      </Group>
      {upload.isError && (
        <Text c="red" size="sm" role="alert">
          {failureText(upload.error, translate('Could not upload the file.'))}
        </Text>
      )}
      {Number.isInteger(pdf) && pdf > 0 ? <PdfFormFill id={pdf} onDone={() => setParams({}, { replace: true })} /> : <PortalForms />}
      {list.isPending && <Loader aria-label={translate('Loading…')} />}
      {list.isError && (
        <LoadFailed message={failureText(list.error, translate('Could not open the document'))} onRetry={() => void list.refetch()} />
      )}
      {list.data?.documents.length === 0 && (
        <Text c="dimmed" size="sm">
          {translate('No documents yet. Files your clinician shares and files you upload appear here.')}
        </Text>
      )}
      {downloadError && (
        <Text c="red" size="sm" role="alert">
          {downloadError}
        </Text>
      )}
      {list.data?.documents.map((doc) => (
        <Paper key={doc.id} withBorder radius="md" p="sm" data-testid="portal-document">
          <Group justify="space-between" wrap="nowrap">
            <div style={{ minWidth: 0 }}>
              <Text fw={600} truncate>
                {doc.label}
              </Text>
              <Text size="xs" c="dimmed">
                {translate(SOURCE[doc.source])} · {formatInstant(doc.created_at)}
              </Text>
            </div>
            <Button variant="default" size="xs" style={{ flexShrink: 0 }} onClick={() => void downloadDocument(doc).then(setDownloadError)}>
              {translate('Download')}
            </Button>
          </Group>
        </Paper>
      ))}
    </Stack>
  );
}

export default ClientDocuments;
