import { Alert, Button, FileButton, Group, Progress, SegmentedControl, Stack, Text } from '@mantine/core';
import { phrase, translate } from '../../core/i18n';
import { KeptRecording } from './capture';
import { callAudioMessage, formatElapsed } from '../../core/lib/audio';
import { type CaptureMode } from './review.logic';
import { type WorkspaceState } from './useWorkspace';

const CAPTURE_MODES: { value: CaptureMode; label: string }[] = [
  { value: 'type', label: phrase('Type notes') },
  { value: 'dictate', label: phrase('Dictate recap') },
  { value: 'live', label: phrase('Live session') },
  { value: 'upload', label: phrase('Upload audio') },
];

/** How the session reaches the draft: typed, dictated, recorded live or uploaded. */
export function WorkspaceCapture({ ws }: { ws: WorkspaceState }) {
  const { captureMode, setCaptureMode, speech, recorder, startLive, transcribe, heldRecording } = ws;
  const upload = heldRecording.upload;
  return (
    <>
      <Text fw={600} size="sm" mt="xs">
        {translate('Capture')}
      </Text>
      <SegmentedControl
        fullWidth
        size="xs"
        value={captureMode}
        onChange={(value) => setCaptureMode(value as CaptureMode)}
        data={CAPTURE_MODES.map((m) => ({ value: m.value, label: translate(m.label) }))}
        aria-label={translate('Capture mode')}
      />
      {captureMode === 'dictate' &&
        (speech.available ? (
          <Group>
            <Button variant={speech.listening ? 'filled' : 'light'} color={speech.listening ? 'red' : undefined} onClick={speech.toggle}>
              {translate(speech.listening ? 'Stop dictation' : 'Start dictation')}
            </Button>
            <Text size="sm" c="dimmed">
              {translate('Your words are added to the session notes as you speak.')}
            </Text>
            {speech.error && (
              <Text size="sm" c="red">
                {speech.error}
              </Text>
            )}
          </Group>
        ) : (
          <Alert color="yellow" data-testid="no-speech-input">
            {translate('Speech input is not available in this browser. Type your recap, or record it with Live session or Upload audio.')}
          </Alert>
        ))}
      {captureMode === 'live' && (
        <Stack gap="xs">
          <Group>
            {recorder.state === 'recording' ? (
              <Button color="red" onClick={() => void recorder.stop()}>
                {translate('Stop & transcribe')}
              </Button>
            ) : (
              <Button onClick={() => void startLive()} disabled={upload !== null}>
                {translate('Start recording')}
              </Button>
            )}
            {recorder.state === 'recording' && (
              <Text ff="monospace" data-testid="elapsed">
                {formatElapsed(recorder.seconds)}
              </Text>
            )}
          </Group>
          {recorder.state === 'recording' && (
            <>
              <Progress value={recorder.level * 100} size="sm" aria-label={translate('Microphone level')} data-testid="level-meter" />
              <Text size="xs" c="dimmed">
                {translate(callAudioMessage(recorder.callAudio))}
              </Text>
            </>
          )}
        </Stack>
      )}
      {captureMode === 'upload' && (
        <FileButton
          accept="audio/*"
          onChange={(file) => file && void transcribe({ blob: file, seconds: null, fileName: file.name, uploadId: null })}
        >
          {(props) => (
            <Button {...props} variant="light" disabled={upload !== null}>
              {translate('Choose an audio file')}
            </Button>
          )}
        </FileButton>
      )}
      {!upload && (
        <KeptRecording
          held={heldRecording.held}
          onRetry={() => heldRecording.held && void transcribe(heldRecording.held)}
          onDiscard={heldRecording.discard}
        />
      )}
      {upload && (
        <Stack gap={4} data-testid="upload-progress">
          <Progress value={upload.total ? (upload.sent / upload.total) * 100 : 0} animated />
          <Text size="xs" c={upload.retrying ? 'yellow' : 'dimmed'}>
            {upload.retrying
              ? translate('Connection lost — resuming the upload…')
              : upload.sent >= upload.total
                ? translate('Transcribing the session and drafting the note…')
                : translate('Uploading the recording…')}
          </Text>
        </Stack>
      )}
    </>
  );
}
