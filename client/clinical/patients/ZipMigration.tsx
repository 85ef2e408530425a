import { Alert, Button, Checkbox, FileButton, Group, List, PasswordInput, ScrollArea, Stack, Table, Text, TextInput } from '@mantine/core';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { applyVendorZip, patientKeys, uploadVendorZip, type ZipClient, type ZipReview } from './api';
import { importResultLines } from './patients.logic';
import { ServiceText } from '../../core/ui/ServiceText';
import { plainDirection } from '../../core/lib/bidi';

interface ReviewRow extends ZipClient {
  keep: boolean;
}

/** The vendor's password-protected chart export: upload, review (untick, correct), apply. */
export function ZipMigration() {
  const queryClient = useQueryClient();
  const [file, setFile] = useState<File | null>(null);
  const [password, setPassword] = useState('');
  const [review, setReview] = useState<ZipReview | null>(null);
  const [rows, setRows] = useState<ReviewRow[]>([]);
  const [problem, setProblem] = useState<string | null>(null);

  const read = useMutation({
    mutationFn: () => uploadVendorZip(file as File, password),
    onSuccess: (result) => {
      setReview(result);
      setRows(result.clients.map((c) => ({ ...c, keep: true })));
    },
  });
  const apply = useMutation({
    mutationFn: () => applyVendorZip(rows.filter((r) => r.keep).map(({ keep: _keep, ...client }) => client)),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: patientKeys.all }),
  });

  const edit = (key: string, field: keyof ZipClient, value: string) =>
    setRows((list) => list.map((r) => (r.key === key ? { ...r, [field]: value } : r)));
  const kept = rows.filter((r) => r.keep).length;

  if (apply.data) {
    return (
      <Alert color="teal" variant="light" role="status">
        <List size="sm" spacing={2}>
          {importResultLines(apply.data).map((line) => (
            <List.Item key={line}>{line}</List.Item>
          ))}
        </List>
      </Alert>
    );
  }

  if (!review) {
    return (
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate('Choose the full chart export ZIP and enter the password you set when exporting.')}
        </Text>
        <Group gap="sm">
          <FileButton accept=".zip,application/zip" onChange={(chosen) => setFile(chosen)}>
            {(props) => (
              <Button variant="default" {...props}>
                {translate('Choose export ZIP')}
              </Button>
            )}
          </FileButton>
          {file && (
            <Text size="sm" style={{ overflowWrap: 'anywhere' }}>
              <ServiceText>{file.name}</ServiceText>
            </Text>
          )}
        </Group>
        <PasswordInput label={translate('Export password')} value={password} onChange={(e) => setPassword(e.currentTarget.value)} />
        {(problem || read.error) && (
          <Alert color="red" variant="light" role="alert">
            {problem ?? <ServiceText>{read.error?.message}</ServiceText>}
          </Alert>
        )}
        <Group justify="flex-end">
          <Button
            loading={read.isPending}
            onClick={() => {
              if (!file) {
                setProblem(translate('Choose your SimplePractice export ZIP first.'));
                return;
              }
              setProblem(null);
              read.mutate();
            }}
          >
            {translate('Read export')}
          </Button>
        </Group>
      </Stack>
    );
  }

  return (
    <Stack gap="sm">
      {review.truncated && (
        <Alert color="red" variant="filled" title={translate('This import is incomplete.')}>
          <ServiceText>{review.truncated}</ServiceText>
        </Alert>
      )}
      <Text size="sm">
        {translate('{n} clients found.', { n: rows.length })}{' '}
        {translate('{n} psychotherapy notes found; these stay private and are never imported.', { n: String(review.psy_note_count) })}
      </Text>
      {review.unreadable.length > 0 && (
        <Alert color="orange" variant="light" title={translate('Documents that could not be read')}>
          <List size="sm">
            {review.unreadable.map((doc, i) => (
              <List.Item key={`${doc.name}-${i}`}>
                <ServiceText>{doc.name}</ServiceText>
              </List.Item>
            ))}
          </List>
        </Alert>
      )}
      <ScrollArea.Autosize mah={320}>
        <Table verticalSpacing={4} striped>
          <Table.Thead>
            <Table.Tr>
              <Table.Th>{translate('Import')}</Table.Th>
              <Table.Th>{translate('First name')}</Table.Th>
              <Table.Th>{translate('Last name')}</Table.Th>
              <Table.Th>{translate('Email')}</Table.Th>
              <Table.Th>{translate('Phone')}</Table.Th>
            </Table.Tr>
          </Table.Thead>
          <Table.Tbody>
            {rows.map((row) => (
              <Table.Tr key={row.key}>
                <Table.Td>
                  <Checkbox
                    aria-label={`${translate('Import')} ${plainDirection(row.first_name ?? '')} ${plainDirection(row.last_name ?? '')}`}
                    checked={row.keep}
                    onChange={(e) => {
                      const keep = e.currentTarget.checked;
                      setRows((list) => list.map((r) => (r.key === row.key ? { ...r, keep } : r)));
                    }}
                  />
                </Table.Td>
                {(['first_name', 'last_name', 'email', 'phone'] as const).map((field) => (
                  <Table.Td key={field}>
                    <TextInput
                      size="xs"
                      aria-label={field}
                      value={row[field] ?? ''}
                      disabled={!row.keep}
                      onChange={(e) => edit(row.key, field, e.currentTarget.value)}
                    />
                  </Table.Td>
                ))}
              </Table.Tr>
            ))}
          </Table.Tbody>
        </Table>
      </ScrollArea.Autosize>
      {(problem || apply.error) && (
        <Alert color="red" variant="light" role="alert">
          {problem ?? <ServiceText>{apply.error?.message}</ServiceText>}
        </Alert>
      )}
      <Group justify="space-between">
        <Button
          variant="subtle"
          onClick={() => {
            setReview(null);
            setRows([]);
          }}
        >
          {translate('Choose another export')}
        </Button>
        <Button
          loading={apply.isPending}
          onClick={() => {
            if (kept === 0) {
              setProblem(translate('Select at least one client to import.'));
              return;
            }
            setProblem(null);
            apply.mutate();
          }}
        >
          {translate(kept === 1 ? 'Import {n} client' : 'Import {n} clients', { n: kept })}
        </Button>
      </Group>
    </Stack>
  );
}
