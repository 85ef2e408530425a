import { Alert, Anchor, Breadcrumbs, Stack, Text, Title } from '@mantine/core';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';

/** Breadcrumb, eyebrow and heading of a map page; standalone pages say what they cannot do. */
export function MapHeader({
  patientId,
  clientName,
  tool,
  heading,
  standaloneNote,
}: {
  patientId: number | null;
  clientName: string;
  tool: string;
  heading: string;
  standaloneNote: string;
}) {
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
        <Text size="sm">{translate(tool)}</Text>
      </Breadcrumbs>
      <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
        {translate('Nuvo Apps')}
      </Text>
      <Title order={1} fz={26}>
        {translate(heading)}
      </Title>
      {patientId === null && (
        <Alert color="blue" mt="xs">
          {translate(standaloneNote)}
        </Alert>
      )}
    </Stack>
  );
}
