import { phrase } from '../../core/i18n';

/** The assistant's own sentences, translated when shown. */
export const TEXTS = {
  chatFailed: phrase('Chat failed'),
  confirmFailed: phrase('Could not confirm action'),
  cancelled: phrase('Cancelled that action.'),
  downloadFailed: phrase('Could not download report'),
  undoFailed: phrase('Could not undo that memory.'),
  batchFailed: phrase('Batch send failed'),
  batchBackgroundFailed: phrase('Could not queue background send'),
  followUpFailed: phrase('Could not create follow-up'),
  supervisionRefused: phrase('That is a system status message, so it was not added to supervision.'),
  supervisionFailed: phrase('Could not add this to supervision'),
  supervisionAdded: phrase('Added to your supervision queue.'),
  onboardingFailed: phrase('Could not save onboarding profile'),
  onboardingKept: phrase(
    "I couldn't save your profile just now, but no worries, I'll remember what you said for this conversation. You can update it later in Settings.",
  ),
  onboardingSaved: phrase('Saved. Ready when you are.'),
  offlineNotReady: phrase('Offline AI is not ready yet.'),
  lostCloud: phrase(
    'I lost the cloud connection, and offline AI is not ready yet. Keep Nuvo open while online until the local setup finishes, then try again.',
  ),
  offlineEmpty: phrase('Offline mode is running, but I could not produce a response yet.'),
};

export const CHAT_PROMPT_EVENT = 'nuvo-chat-prompt';
export const APPOINTMENT_CREATED_EVENT = 'nuvo:appointment_created';
