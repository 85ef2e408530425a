import { Alert, Button, Card, Group, SimpleGrid, Stack, Text, TextInput, Title } from '@mantine/core';
import { useEffect, useState } from 'react';
import { getJson } from '../../core/api';
import { translate } from '../../core/i18n';
import { postBilling } from './api';
import { IDENTITY_LABELS } from './billing.logic';
import type { ProviderIdentity } from './types';
import type { BillingState } from './useBilling';

const FIELDS = ['practice_name', 'license_number', 'license_expiration', 'npi', 'tax_id', 'provider_phone', 'practice_address'] as const;
const EXAMPLES: Record<(typeof FIELDS)[number], string> = {
  practice_name: 'Jane Doe, LMFT',
  license_number: 'LMFT 123456',
  license_expiration: 'YYYY-MM-DD',
  npi: '1234567890',
  tax_id: '12-3456789',
  provider_phone: '(555) 123-4567',
  practice_address: '123 Wellness Way, Suite 4, Los Angeles, CA 90001',
};

interface NpiAnswer {
  found: boolean;
  record: { name: string; taxonomies: { desc: string; primary?: boolean }[] } | null;
}

/** The provider identity superbills and claims print; the NPI can be checked against the public registry. */
export function IdentityCard({ state }: { state: BillingState }) {
  const identity = state.status.data?.provider_identity;
  const [values, setValues] = useState<Record<string, string>>({});
  const [npiNote, setNpiNote] = useState<string | null>(null);
  useEffect(() => {
    if (identity) setValues(Object.fromEntries(FIELDS.map((f) => [f, identity[f] ?? ''])));
  }, [identity]);
  if (!identity) return null;
  const save = () =>
    state.run(
      () => postBilling<{ provider_identity: ProviderIdentity }>('/identity', values, 'Could not save billing identity'),
      (answer) =>
        answer.provider_identity.complete
          ? translate('Saved - your provider identity is complete. You can now generate superbills.')
          : translate('Saved.'),
    );
  const check = async () => {
    try {
      const answer = await getJson<NpiAnswer>(
        `/billing/client-payments/npi-lookup?number=${encodeURIComponent((values.npi ?? '').replace(/\D/g, ''))}`,
        {
          fallback: 'Could not look up that NPI',
        },
      );
      if (!answer.found || !answer.record) {
        setNpiNote(translate('That NPI was not found in the public NPI registry. Eligibility and claims may fail until it is corrected.'));
        return;
      }
      const taxonomy = answer.record.taxonomies.find((t) => t.primary) ?? answer.record.taxonomies[0];
      setNpiNote(
        `${answer.record.name}${taxonomy ? ` · ${taxonomy.desc}` : ''}. ${translate('This confirms public NPI registry data only, not licensure, credentialing, or payer enrollment.')}`,
      );
    } catch (error) {
      setNpiNote(error instanceof Error ? error.message : translate('Could not look up that NPI'));
    }
  };
  return (
    <Card withBorder radius="md" p="md">
      <Title order={4} mb="xs">
        {translate('Provider billing identity')}
      </Title>
      <Stack gap="xs">
        <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="xs">
          {FIELDS.map((field) => (
            <TextInput
              key={field}
              label={translate(IDENTITY_LABELS[field] ?? field)}
              placeholder={EXAMPLES[field]}
              value={values[field] ?? ''}
              onChange={(e) => {
                const value = e.currentTarget.value;
                setValues((current) => ({ ...current, [field]: value }));
              }}
              rightSectionWidth={field === 'npi' ? 84 : undefined}
              rightSection={
                field === 'npi' ? (
                  <Button size="compact-xs" variant="subtle" onClick={() => void check()} disabled={!(values.npi ?? '').trim()}>
                    {translate('Check NPI')}
                  </Button>
                ) : undefined
              }
            />
          ))}
        </SimpleGrid>
        {npiNote && (
          <Alert p="xs" color="gray">
            <Text size="sm">{npiNote}</Text>
          </Alert>
        )}
        <Group justify="flex-end">
          <Button size="xs" onClick={() => void save()} disabled={state.busy}>
            {translate('Save identity')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}
