import { Alert, Stack, Text } from '@mantine/core';
import { useQueries } from '@tanstack/react-query';
import { useLocation, useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { canvasKeys, fetchCanvas, fetchCanvasClient } from './api';
import { Heading } from './CanvasChrome';
import { CanvasWorkspace } from './CanvasWorkspace';

/** The clinical canvas: for a client's chart (saved, with versions) or standalone (draw and export only). */
export default function CanvasPage() {
  const { id } = useParams();
  const phone = useLocation().pathname.startsWith('/m/');
  const patientId = id && /^\d+$/.test(id) ? Number(id) : null;
  const [client, record] = useQueries({
    queries: [
      {
        queryKey: canvasKeys.client(patientId ?? 0),
        queryFn: ({ signal }: { signal: AbortSignal }) => fetchCanvasClient(patientId as number, signal),
        enabled: patientId !== null,
        retry: false,
      },
      {
        queryKey: canvasKeys.record(patientId ?? 0),
        queryFn: ({ signal }: { signal: AbortSignal }) => fetchCanvas(patientId as number, signal),
        enabled: patientId !== null,
        retry: false,
        // A stale copy would put back a drawing the clinician has since changed.
        gcTime: 0,
      },
    ],
  });

  if (patientId === null) {
    return (
      <Stack p="md" gap="md">
        <Heading patientId={null} clientName="" />
        <Alert color="blue">
          {translate(
            'Standalone mode: draw and export freely without saving. To save into a chart, return to Apps and choose a client before opening Clinical Canvas.',
          )}
        </Alert>
        <CanvasWorkspace key="standalone" patientId={null} client={null} record={null} loadError={null} phone={phone} />
      </Stack>
    );
  }
  const name = String(client.data?.display_name || client.data?.client_id || '');
  const loading = client.isPending || record.isPending;
  const failure = client.error ?? record.error;
  return (
    <Stack p="md" gap="md">
      <Heading patientId={patientId} clientName={name} />
      {loading ? (
        <Text c="dimmed">{translate('Loading canvas editor…')}</Text>
      ) : (
        // Keyed by client: switching to another client's canvas flushes this one's pending save.
        <CanvasWorkspace
          key={patientId}
          patientId={patientId}
          client={client.data ?? null}
          record={failure ? null : (record.data ?? null)}
          loadError={failure ? failure.message || translate('Could not load the canvas.') : null}
          phone={phone}
        />
      )}
    </Stack>
  );
}
