import { Badge, Button, Group, Paper, Stack, Text, Title } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { translate } from '../../../core/i18n';
import { formatInstant } from '../../../core/lib/dates';
import { get } from '../portalApi';
import { FormAndSignatureLists } from './FormPanels';

export interface PortalPdfFormSummary {
  id: number;
  title: string;
  submitted_at: string | null;
}

export const formKeys = {
  pdfForms: ['client-portal', 'pdf-forms'] as const,
  pdfForm: (id: number) => ['client-portal', 'pdf-forms', id] as const,
};

/** Forms the clinician sent: open ones first ("Tap to fill out"), then the submitted ones. */
export function PortalForms() {
  const pdf = useQuery({
    queryKey: formKeys.pdfForms,
    queryFn: ({ signal }) => get<{ forms: PortalPdfFormSummary[] }>('/client-portal/pdf-forms', 'Could not open the form', signal),
    retry: false,
  });
  const forms = [...(pdf.data?.forms ?? [])].sort((a, b) => Number(Boolean(a.submitted_at)) - Number(Boolean(b.submitted_at)));
  return (
    <Stack gap="xs">
      <FormAndSignatureLists />
      {forms.length > 0 && (
        <Title order={2} size="h4">
          {translate('Forms to complete')}
        </Title>
      )}
      {forms.map((form) => (
        <Paper key={form.id} withBorder radius="md" p="sm" data-testid="portal-pdf-form">
          <Group justify="space-between" wrap="nowrap">
            <div style={{ minWidth: 0 }}>
              <Text fw={600} truncate>
                {form.title}
              </Text>
              {form.submitted_at ? (
                <Badge color="teal" variant="light">
                  {translate('Submitted')} · {formatInstant(form.submitted_at)}
                </Badge>
              ) : (
                <Text size="xs" c="dimmed">
                  {translate('Tap to fill out')}
                </Text>
              )}
            </div>
            {!form.submitted_at && (
              <Button component={Link} to={`/client/documents?pdf=${form.id}`} size="xs">
                {translate('Fill out')}
              </Button>
            )}
          </Group>
        </Paper>
      ))}
    </Stack>
  );
}
