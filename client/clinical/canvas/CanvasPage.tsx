import { Alert, Anchor, Breadcrumbs, Stack, Text, Textarea, TextInput } from '@mantine/core';
import { useQueries } from '@tanstack/react-query';
import { Link, useLocation, useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { canvasKeys, fetchCanvas, fetchCanvasClient } from './api';
import { CanvasWorkspace } from './CanvasWorkspace';

export function Heading({ patientId, clientName }: { patientId: number | null; clientName: string }) {
  return (
    <Stack gap={4}>
      <Breadcrumbs>
        {patientId === null ? (
          <Anchor component={Link} to="/apps">
            {translate('Apps')}
          </Anchor>
        ) : (
          [
            <Anchor key="patients" component={Link} to="/patients">
              {translate('Patients')}
            </Anchor>,
            <Anchor key="client" component={Link} to={`/patients/${patientId}`}>
              {clientName ? <ServiceText>{clientName}</ServiceText> : translate('Client')}
            </Anchor>,
          ]
        )}
        <Text size="sm">{translate('Clinical Canvas')}</Text>
      </Breadcrumbs>
      <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
        {translate('Nuvo Apps')}
      </Text>
    </Stack>
  );
}

export function TitleAndSummary({
  title,
  summary,
  onTitle,
  onSummary,
  readOnly,
}: {
  title: string;
  summary: string;
  onTitle(value: string): void;
  onSummary(value: string): void;
  readOnly: boolean;
}) {
  return (
    <>
      <TextInput
        variant="unstyled"
        size="xl"
        fw={700}
        aria-label={translate('Canvas title')}
        placeholder={translate('Untitled canvas')}
        value={title}
        readOnly={readOnly}
        onChange={(event) => onTitle(event.currentTarget.value)}
        styles={{ input: { fontSize: 26, fontWeight: 700 } }}
      />
      <Textarea
        label={translate('Clinical summary')}
        description={translate('Saved with the canvas and visible only to you. Not shared with the client.')}
        placeholder={translate('Optional: capture the formulation, hypothesis, or supervision takeaway this canvas represents.')}
        rows={3}
        value={summary}
        readOnly={readOnly}
        onChange={(event) => onSummary(event.currentTarget.value)}
      />
    </>
  );
}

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
