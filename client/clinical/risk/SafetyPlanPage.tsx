import { Anchor, Breadcrumbs, Card, Stack, Text, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { Link, useParams } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { chartKeys, fetchChart } from '../chart';
import { chartAge } from './SafetyTab';
import { SafetyPlanPanel } from './SafetyPlanPanel';
import { LoadError, Loading } from './shared';

/** The safety plan on its own page, for a client; without one it says where plans live. */
export default function SafetyPlanPage() {
  const { id } = useParams();
  const patientId = id && /^\d+$/.test(id) ? Number(id) : null;
  const chart = useQuery({
    queryKey: chartKeys.chart(patientId ?? 0),
    queryFn: ({ signal }) => fetchChart(patientId as number, signal),
    enabled: patientId !== null,
  });
  if (patientId === null) {
    return (
      <Stack p="md" gap="md">
        <Title order={1} fz={26}>
          {translate('Safety Plan')}
        </Title>
        <Card withBorder>
          <Text>{translate('Safety plans are saved directly to a client chart. Choose a client from Apps, then open Safety Plan.')}</Text>
          <Anchor component={Link} to="/apps" mt="sm" display="inline-block">
            {translate('Apps')}
          </Anchor>
        </Card>
      </Stack>
    );
  }
  const name = chart.data ? String(chart.data.record.display_name ?? chart.data.record.client_id ?? '') : '';
  return (
    <Stack p="md" gap="md">
      <Breadcrumbs>
        <Anchor component={Link} to="/apps">
          {translate('Apps')}
        </Anchor>
        <Anchor component={Link} to="/patients">
          {translate('Patients')}
        </Anchor>
        <Anchor component={Link} to={`/patients/${patientId}`}>
          <ServiceText>{name || '…'}</ServiceText>
        </Anchor>
        <Text>{translate('Safety Plan')}</Text>
      </Breadcrumbs>
      {chart.isPending ? (
        <Loading />
      ) : chart.isError ? (
        <LoadError error={chart.error} />
      ) : (
        <SafetyPlanPanel patientId={patientId} chartAge={chartAge(chart.data.record)} />
      )}
    </Stack>
  );
}
