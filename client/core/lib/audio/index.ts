// Recording and live speech for every feature that listens: the scribe, dictation into a note,
// the assistant and the hours log's voice entry.
export {
  callAudioMessage,
  canRecord,
  extensionOf,
  formatElapsed,
  RECORDER_MESSAGES,
  RECORDER_TYPES,
  supportedType,
  useRecording,
  type CallAudio,
  type Recording,
  type RecordingFailure,
} from './recorder';
export { useSpeechInput } from './speech';
