import { Button, Card, Group, List, Loader, Stack, Text } from '@mantine/core';
import { IconFileZip } from '@tabler/icons-react';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import { downloadAuthenticated } from '../../core/lib/download';
import type { ChartPanelProps } from '../chart';
import { chartLogKeys, fetchExportSummary } from './api';
import { recordSlug } from './chartlog.logic';

const num = (value: unknown) => (typeof value === 'number' ? value : 0);

/** The whole chart as one ZIP: notes, plans, measures, letters, documents and the record as JSON. */
export default function RecordExport({ patient }: ChartPanelProps) {
  const queryClient = useQueryClient();
  const summary = useQuery({
    queryKey: chartLogKeys.exportSummary(patient.id),
    queryFn: ({ signal }) => fetchExportSummary(patient.id, signal),
  });
  const download = useMutation({
    mutationFn: async () => {
      const failure = await downloadAuthenticated(
        `/patients/${patient.id}/record-export/zip`,
        `nuvo-record-${recordSlug(patient.display_name)}.zip`,
        translate('Export failed'),
      );
      if (failure) throw new Error(failure);
    },
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: chartLogKeys.access(patient.id) }),
  });
  const s = summary.data?.summary ?? {};
  const risk = typeof s.risk?.current_level === 'string' ? s.risk.current_level : null;
  return (
    <Card withBorder radius="md" padding="md" data-testid="record-export">
      <Stack gap="xs">
        <Group justify="space-between" wrap="wrap">
          <Group gap="xs">
            <IconFileZip size={18} />
            <Text fw={600}>{translate('Export full record')}</Text>
          </Group>
          <Button size="xs" loading={download.isPending} onClick={() => download.mutate()}>
            {translate('Download ZIP')}
          </Button>
        </Group>
        {summary.isPending && <Loader size="xs" aria-label={translate('Loading…')} />}
        {summary.isSuccess && (
          <List size="sm" c="dimmed" spacing={2}>
            <List.Item>
              {translate('Demographics and diagnoses: {dx}', { dx: summary.data.diagnoses || translate('none recorded') })}
            </List.Item>
            <List.Item>{translate('{n} session notes ({m} signed)', { n: num(s.note?.sessions), m: num(s.note?.signed_notes) })}</List.Item>
            <List.Item>{translate('{n} assessments', { n: num(s.assessment?.administrations) })}</List.Item>
            <List.Item>
              {s.treatment_plan?.current_status
                ? translate('Treatment plan with {n} goals ({v} versions)', {
                    n: num(s.treatment_plan.goal_count),
                    v: num(s.treatment_plan.versions),
                  })
                : translate('No treatment plan')}
            </List.Item>
            <List.Item>
              {translate('Risk level: {level}', { level: risk ?? translate('Not assessed') })} ·{' '}
              {s.risk?.safety_plan ? translate('safety plan included') : translate('no safety plan')}
            </List.Item>
            <List.Item>{translate('{n} letters', { n: num(s.letter?.letters) })}</List.Item>
            {s.document && <List.Item>{translate('{n} documents', { n: num(s.document.documents) })}</List.Item>}
          </List>
        )}
        {download.error && (
          <Text size="sm" c="red" role="alert">
            {download.error.message}
          </Text>
        )}
      </Stack>
    </Card>
  );
}
