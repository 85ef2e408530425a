import { Button, FileButton, Progress, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { bringInModelFile, MODEL_FILE_MESSAGES } from './modelFile';
import type { SidecarStatus } from './setup.logic';

// The local server's sentences, so a refusal reads in the user's language.
export const SERVER_SENTENCES = [
  phrase('Another model file is being brought in. Please wait for it to finish.'),
  phrase('There is not enough free disk space for this model file.'),
  phrase('The file did not arrive whole. Please try again.'),
  phrase('The file is larger than its announced size.'),
  phrase('The model file could not be written; is the disk full?'),
  phrase('The model folder cannot be written to.'),
  phrase('The model file could not be kept in the model folder.'),
  phrase('This file is too large to be a model this computer can run.'),
];

interface Props {
  disabled: boolean;
  onStatus: (status: SidecarStatus) => void;
  onMessage: (message: string | null) => void;
}

/** "Use a model file on this computer": a GGUF file the user already has, copied and checked. */
export function ModelFileButton({ disabled, onStatus, onMessage }: Props) {
  const [percent, setPercent] = useState<number | null>(null);

  const bringIn = async (file: File | null) => {
    if (!file) return;
    onMessage(null);
    setPercent(0);
    try {
      onStatus(await bringInModelFile(file, (fraction) => setPercent(Math.round(fraction * 100))));
    } catch (error) {
      onMessage(error instanceof Error ? error.message : MODEL_FILE_MESSAGES.failed);
    } finally {
      setPercent(null);
    }
  };

  if (percent !== null) {
    return (
      <Stack gap={6} role="status" aria-live="polite">
        <Text size="sm" fw={500}>
          {translate('Copying and checking the model file')} · {percent}%
        </Text>
        <Progress value={percent} aria-label={translate('Setup progress')} />
      </Stack>
    );
  }
  return (
    <FileButton onChange={(file) => void bringIn(file)} accept=".gguf,application/octet-stream">
      {(props) => (
        <Button {...props} variant="subtle" size="xs" disabled={disabled}>
          {translate('Use a model file on this computer')}
        </Button>
      )}
    </FileButton>
  );
}
