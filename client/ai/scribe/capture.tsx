import { useMemo } from 'react';
import { Progress, SegmentedControl, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import { displayName } from '../../core/lib/displayName';
import { fetchClients, scribeKeys, type UploadProgress } from './api';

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
