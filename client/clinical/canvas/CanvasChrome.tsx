import { Anchor, Breadcrumbs, Stack, Text, Textarea, TextInput } from '@mantine/core';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';

/** The canvas page's breadcrumb and eyebrow, and its editable title and clinical summary. */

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
