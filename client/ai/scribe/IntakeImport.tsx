import { useState } from 'react';
import { Button, FileButton, Group, Modal, Paper, ScrollArea, Spoiler, Stack, Table, Text } from '@mantine/core';
import { IconFileImport } from '@tabler/icons-react';
import { phrase, translate } from '../../core/i18n';
import { DialogFooter } from '../../core/ui/DialogFooter';
import { ACCEPTED } from '../import';
import { asJpegIfHeic } from '../../core/lib/heic';
import { importIntakeDocument } from './api';
import type { WorkspaceForm } from './form';
import {
  applyImport,
  CHOICE_LABELS,
  IMPORT_LABELS,
  importValues,
  sortImport,
  type ImportKey,
  type ImportPlan,
  type ImportValue,
  type MseDomain,
} from './import.logic';

export interface ImportedDocument {
  fileName: string;
  text: string;
}

type Tone = 'red' | 'green' | 'yellow';

interface Pending {
  fileName: string;
  plan: ImportPlan;
  fill: ImportKey[];
  conflicts: ImportKey[];
}

const shown = (value: ImportValue | undefined) =>
  Array.isArray(value) ? value.map((item) => translate(item)).join(', ') : translate(CHOICE_LABELS[value ?? ''] ?? value ?? '');
const labels = (keys: readonly ImportKey[]) => keys.map((key) => translate(IMPORT_LABELS[key] ?? key)).join(', ');
const currentOf = (form: WorkspaceForm, key: ImportKey): ImportValue =>
  key.startsWith('mse.') ? (form.mseStructured[key.slice(4) as MseDomain] ?? '') : (form[key as keyof WorkspaceForm] as ImportValue);

/** The sentence that says what an import did, field by field. */
function outcome(pending: Pending, replaced: boolean): { tone: Tone; text: string } {
  const parts: string[] = [];
  const filled = replaced ? [...pending.fill, ...pending.conflicts] : pending.fill;
  if (filled.length) parts.push(translate('Filled from {file}: {fields}.', { file: pending.fileName, fields: labels(filled) }));
  if (pending.conflicts.length)
    parts.push(
      translate(replaced ? 'Replaced what you had typed in: {fields}.' : 'Kept what you had typed in: {fields}.', {
        fields: labels(pending.conflicts),
      }),
    );
  if (pending.plan.unmatched.length)
    parts.push(
      translate('Not matched to a choice, so left for you: {fields}.', {
        fields: pending.plan.unmatched.map((u) => `${translate(IMPORT_LABELS[u.key] ?? u.key)} ("${u.value}")`).join(', '),
      }),
    );
  if (!filled.length && !pending.conflicts.length)
    return {
      tone: 'yellow',
      text: [translate('Nothing in {file} matched the intake fields. Its text is shown below.', { file: pending.fileName }), ...parts].join(
        ' ',
      ),
    };
  return { tone: 'green', text: parts.join(' ') };
}

/**
 * Reads an intake document into the intake form. Empty fields are filled at once; a field the
 * clinician already wrote in is changed only when they say so, and the notice names each choice.
 */
export function IntakeImportButton({
  form,
  onForm,
  onDocument,
  onNotice,
}: {
  form: WorkspaceForm;
  onForm: (update: (current: WorkspaceForm) => WorkspaceForm) => void;
  onDocument: (document: ImportedDocument) => void;
  onNotice: (notice: { tone: Tone; text: string }) => void;
}) {
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState<Pending | null>(null);

  const finish = (done: Pending, replace: boolean) => {
    const keys = replace ? [...done.fill, ...done.conflicts] : done.fill;
    onForm((current) => applyImport(current, done.plan.values, keys));
    onNotice(outcome(done, replace));
    setPending(null);
  };

  const pick = async (picked: File | null) => {
    if (!picked) return;
    setBusy(true);
    try {
      const answer = await importIntakeDocument(await asJpegIfHeic(picked));
      const fileName = answer.fileName || picked.name;
      onDocument({ fileName, text: answer.extractedText ?? '' });
      const plan = importValues(answer);
      const sorted = sortImport(form, plan.values);
      const next = { fileName, plan, ...sorted };
      if (sorted.conflicts.length) setPending(next);
      else finish(next, false);
    } catch (error) {
      onNotice({
        tone: 'red',
        text: error instanceof Error && error.message ? error.message : translate('Nuvo could not read that intake document.'),
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <FileButton onChange={(file) => void pick(file)} accept={ACCEPTED}>
        {(props) => (
          <Button
            {...props}
            variant="light"
            size="xs"
            leftSection={<IconFileImport size={14} />}
            loading={busy}
            data-testid="intake-import"
          >
            {translate('Import intake document')}
          </Button>
        )}
      </FileButton>
      <Modal
        opened={pending !== null}
        onClose={() => pending && finish(pending, false)}
        title={translate('You already wrote in some of these fields')}
        size="lg"
      >
        {pending && (
          <Stack gap="sm">
            <Text size="sm">
              {translate('{file} has different values for the fields below. The other fields were empty and are filled either way.', {
                file: pending.fileName,
              })}
            </Text>
            <Table withTableBorder verticalSpacing="xs">
              <Table.Thead>
                <Table.Tr>
                  <Table.Th>{translate('Field')}</Table.Th>
                  <Table.Th>{translate('What you typed')}</Table.Th>
                  <Table.Th>{translate('From the document')}</Table.Th>
                </Table.Tr>
              </Table.Thead>
              <Table.Tbody>
                {pending.conflicts.map((key) => (
                  <Table.Tr key={key}>
                    <Table.Td>{translate(IMPORT_LABELS[key] ?? key)}</Table.Td>
                    <Table.Td style={{ whiteSpace: 'pre-wrap' }}>{shown(currentOf(form, key))}</Table.Td>
                    <Table.Td style={{ whiteSpace: 'pre-wrap' }}>{shown(pending.plan.values[key])}</Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
            <DialogFooter onCancel={() => finish(pending, false)} cancelLabel={phrase('Keep what I typed')}>
              <Button onClick={() => finish(pending, true)}>{translate('Use the document’s values')}</Button>
            </DialogFooter>
          </Stack>
        )}
      </Modal>
    </>
  );
}

/** The text the service read from the document, kept beside the form for checking. */
export function ExtractedText({ document }: { document: ImportedDocument }) {
  return (
    <Paper withBorder radius="sm" p="xs" data-testid="extracted-text">
      <Group justify="space-between" mb={4}>
        <Text size="xs" fw={600}>
          {translate('Text read from {file}', { file: document.fileName })}
        </Text>
      </Group>
      {document.text.trim() ? (
        <Spoiler maxHeight={72} showLabel={translate('Show all')} hideLabel={translate('Show less')}>
          <ScrollArea.Autosize mah={320}>
            <Text size="xs" ff="monospace" style={{ whiteSpace: 'pre-wrap' }}>
              {document.text}
            </Text>
          </ScrollArea.Autosize>
        </Spoiler>
      ) : (
        <Text size="xs" c="dimmed">
          {translate('The service sent no text for this document.')}
        </Text>
      )}
    </Paper>
  );
}
