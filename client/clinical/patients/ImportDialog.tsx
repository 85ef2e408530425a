import { Alert, Button, FileButton, Group, List, Modal, Select, Stack, Tabs, Text, Textarea } from '@mantine/core';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { translate } from '../../core/i18n';
import { importPastedCsv, importVendorCsv, patientKeys } from './api';
import { importResultLines } from './patients.logic';
import { ZipMigration } from './ZipMigration';
import { ServiceText } from '../../core/ui/ServiceText';

export const VENDOR_CSV_LIMIT_BYTES = 5 * 1024 * 1024;

export type ImportSource = 'csv' | 'vendor' | 'zip';

function browserTimeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

function timeZones(current: string): string[] {
  let zones: string[];
  try {
    zones = (Intl as unknown as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf?.('timeZone') ?? [];
  } catch {
    zones = [];
  }
  return zones.includes(current) ? zones : [current, ...zones];
}

/** A chosen file as text, or the sentence that says why it cannot be used. */
export async function readCsvFile(file: File): Promise<{ text: string } | { error: string }> {
  if (file.size > VENDOR_CSV_LIMIT_BYTES) return { error: translate('CSV must be under 5 MB. Export fewer rows or split the file.') };
  try {
    return { text: await file.text() };
  } catch {
    return { error: translate('Could not read that file.') };
  }
}

export function ImportDialog({ opened, source, onClose }: { opened: boolean; source: ImportSource; onClose(): void }) {
  const queryClient = useQueryClient();
  const [tab, setTab] = useState<ImportSource>(source);
  const [csv, setCsv] = useState('');
  const [vendorCsv, setVendorCsv] = useState('');
  const [fileName, setFileName] = useState('');
  const [fileError, setFileError] = useState('');
  const defaultZone = useMemo(browserTimeZone, []);
  const zones = useMemo(() => timeZones(defaultZone), [defaultZone]);
  const [zone, setZone] = useState(defaultZone);

  const run = useMutation({
    mutationFn: () => (tab === 'csv' ? importPastedCsv(csv) : importVendorCsv(vendorCsv, zone)),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: patientKeys.all }),
  });

  const close = () => {
    run.reset();
    onClose();
  };
  const text = tab === 'csv' ? csv : vendorCsv;

  return (
    <Modal opened={opened} onClose={close} title={translate('Import clients')} size="lg" centered>
      <Stack gap="md">
        <Tabs
          value={tab}
          onChange={(value) => {
            if (!value) return;
            run.reset();
            setTab(value as ImportSource);
          }}
        >
          <Tabs.List>
            <Tabs.Tab value="csv">{translate('Paste CSV')}</Tabs.Tab>
            <Tabs.Tab value="vendor">{translate('From SimplePractice')}</Tabs.Tab>
            <Tabs.Tab value="zip">{translate('Full chart export (ZIP)')}</Tabs.Tab>
          </Tabs.List>
          <Tabs.Panel value="zip" pt="md">
            <ZipMigration />
          </Tabs.Panel>
          <Tabs.Panel value="csv" pt="md">
            <Stack gap="xs">
              <Text size="sm" c="dimmed">
                {translate(
                  'First row is the header. Recognised columns: name, first_name, last_name, email, phone, dob, client_type, diagnosis.',
                )}
              </Text>
              <Textarea
                aria-label={translate('CSV text')}
                placeholder={'name,email,phone\nJordan Lee,jordan@example.com,555-0100'}
                autosize
                minRows={6}
                maxRows={14}
                value={csv}
                onChange={(e) => setCsv(e.currentTarget.value)}
                styles={{ input: { fontFamily: 'var(--mantine-font-family-monospace)' } }}
              />
            </Stack>
          </Tabs.Panel>
          <Tabs.Panel value="vendor" pt="md">
            <Stack gap="xs">
              <Text size="sm" c="dimmed">
                {translate('Choose the client export CSV (under 5 MB) or paste its text.')}
              </Text>
              <Group gap="sm">
                <FileButton
                  accept=".csv,text/csv"
                  onChange={async (file) => {
                    if (!file) return;
                    const read = await readCsvFile(file);
                    if ('error' in read) {
                      setFileError(read.error);
                      return;
                    }
                    setFileError('');
                    setFileName(file.name);
                    setVendorCsv(read.text);
                  }}
                >
                  {(props) => (
                    <Button variant="default" {...props}>
                      {translate('Choose CSV file')}
                    </Button>
                  )}
                </FileButton>
                {fileName && (
                  <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
                    <ServiceText>{fileName}</ServiceText>
                  </Text>
                )}
              </Group>
              {fileError && (
                <Alert color="red" variant="light" role="alert">
                  {fileError}
                </Alert>
              )}
              <Textarea
                aria-label={translate('Export CSV text')}
                autosize
                minRows={4}
                maxRows={10}
                value={vendorCsv}
                onChange={(e) => setVendorCsv(e.currentTarget.value)}
              />
              <Select
                label={translate('Practice time zone')}
                description={translate('Imported appointments land in this time zone.')}
                data={zones}
                value={zone}
                searchable
                onChange={(value) => setZone(value ?? defaultZone)}
              />
            </Stack>
          </Tabs.Panel>
        </Tabs>

        {tab !== 'zip' && run.error && (
          <Alert color="red" variant="light" role="alert">
            <ServiceText>{run.error.message}</ServiceText>
          </Alert>
        )}
        {tab !== 'zip' && run.data && (
          <Alert color={run.data.error_count ? 'orange' : 'teal'} variant="light" role="status">
            <List size="sm" spacing={2}>
              {importResultLines(run.data).map((line) => (
                <List.Item key={line}>{line}</List.Item>
              ))}
            </List>
          </Alert>
        )}
        {tab !== 'zip' && (
          <Group justify="flex-end">
            <Button variant="default" onClick={close}>
              {translate(run.data ? 'Done' : 'Cancel')}
            </Button>
            <Button onClick={() => run.mutate()} loading={run.isPending} disabled={text.trim() === ''}>
              {translate('Import')}
            </Button>
          </Group>
        )}
      </Stack>
    </Modal>
  );
}
