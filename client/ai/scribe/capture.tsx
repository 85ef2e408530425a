import { useState, useMemo } from 'react';
import { Button, Group, Progress, SegmentedControl, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import { displayName } from '../../core/lib/displayName';
import { discardUpload, fetchClients, scribeKeys, transcribeHeld, type AudioImport, type HeldRecording, type UploadProgress } from './api';

export type SessionKind = 'ongoing' | 'intake';

/** The clinician's clients as picker choices, each with the case type its note is drafted for. */
export function useClientOptions() {
  const clients = useQuery({ queryKey: scribeKeys.clients(), queryFn: ({ signal }) => fetchClients(signal) });
  const options = useMemo(
    () =>
      (clients.data ?? []).map((c) => ({
        value: String(c.id),
        label: displayName(c) || translate('Client {id}', { id: c.id }),
        caseType: c.case_type || c.client_type || 'individual',
      })),
    [clients.data],
  );
  return { clients, options };
}

/** Regular session or intake: the two kinds a recording can be drafted as. */
export function SessionKindControl({
  value,
  onChange,
  fullWidth = false,
}: {
  value: SessionKind;
  onChange: (kind: SessionKind) => void;
  fullWidth?: boolean;
}) {
  return (
    <SegmentedControl
      fullWidth={fullWidth}
      value={value}
      onChange={(next) => onChange(next === 'intake' ? 'intake' : 'ongoing')}
      data={[
        { value: 'ongoing', label: translate('Regular session') },
        { value: 'intake', label: translate('Intake / first session') },
      ]}
      style={fullWidth ? undefined : { alignSelf: 'flex-start' }}
    />
  );
}

/** How far a recording's upload has got, and whether it is waiting for the connection to resume. */
export function UploadStatus({ upload }: { upload: UploadProgress | null }) {
  if (!upload) return null;
  return (
    <>
      <Progress w="100%" value={upload.total ? (upload.sent / upload.total) * 100 : 0} aria-label={translate('Upload progress')} />
      {upload.retrying && (
        <Text size="xs" c="yellow">
          {translate('Connection lost — resuming the upload…')}
        </Text>
      )}
    </>
  );
}

/**
 * A recording on its way to words. It stays held after a failed try, so the clinician tries again
 * without recording the session or choosing the file again; only words coming back, or the
 * clinician discarding it, let it go.
 */
export function useHeldRecording() {
  const [held, setHeld] = useState<HeldRecording | null>(null);
  const [upload, setUpload] = useState<UploadProgress | null>(null);
  const transcribe = async (recording: HeldRecording, body: Record<string, unknown>): Promise<AudioImport> => {
    setHeld(recording);
    setUpload({ sent: 0, total: recording.blob.size, retrying: false });
    try {
      const answer = await transcribeHeld(recording, body, setUpload);
      setHeld(null);
      return answer;
    } finally {
      setUpload(null);
    }
  };
  const discard = () => {
    if (held?.uploadId) void discardUpload(held.uploadId);
    setHeld(null);
  };
  return { held, upload, transcribe, discard };
}

/** The offer to try a failed transcription again with the recording the page kept. */
export function KeptRecording({ held, onRetry, onDiscard }: { held: HeldRecording | null; onRetry: () => void; onDiscard: () => void }) {
  if (!held) return null;
  return (
    <Group gap="xs" data-testid="kept-recording">
      <Text size="sm">{translate('Your recording is kept on this page.')}</Text>
      <Button size="xs" onClick={onRetry}>
        {translate('Try again')}
      </Button>
      <Button size="xs" variant="subtle" color="gray" onClick={onDiscard}>
        {translate('Discard recording')}
      </Button>
    </Group>
  );
}
