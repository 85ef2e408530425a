import { useState } from 'react';
import { Button, Group, Modal, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { translate } from '../../core/i18n';
import { learnTemplate, type Template } from './api';

/** Learns a note template from one pasted example; the example itself is not kept. */
export function TemplateModal({
  opened,
  onClose,
  onLearned,
}: {
  opened: boolean;
  onClose: () => void;
  onLearned: (t: Template) => Promise<void>;
}) {
  const [name, setName] = useState('');
  const [example, setExample] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const ready = name.trim() !== '' && example.length >= 80;
  return (
    <Modal opened={opened} onClose={onClose} title={translate('Learn a note template')} size="lg">
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate('Paste one example. Nuvo learns its sections, order, formatting, and length, but does not save the example itself.')}
        </Text>
        <TextInput label={translate('Template name')} maxLength={80} value={name} onChange={(e) => setName(e.currentTarget.value)} />
        <Textarea
          label={translate('Example note')}
          autosize
          minRows={8}
          maxLength={20000}
          value={example}
          onChange={(e) => setExample(e.currentTarget.value)}
        />
        {error && (
          <Text c="red" size="sm" role="alert">
            {error}
          </Text>
        )}
        <Group justify="flex-end">
          <Button variant="default" onClick={onClose}>
            {translate('Cancel')}
          </Button>
          <Button
            disabled={!ready}
            loading={busy}
            onClick={async () => {
              setBusy(true);
              setError('');
              try {
                await onLearned(await learnTemplate(name.trim(), example));
                setName('');
                setExample('');
              } catch (failure) {
                setError(failure instanceof Error ? failure.message : translate('Nuvo could not learn that template.'));
              } finally {
                setBusy(false);
              }
            }}
          >
            {translate('Learn template')}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
