import { translate } from '../../core/i18n';
import type { PanelMessage, ReplyState } from './types';

/** On the phone an approval is shown as a booking card in the conversation. */
export function approvalAsScheduleCard(state: ReplyState): ReplyState {
  const approval = state.approval;
  if (!approval) return state;
  const message: PanelMessage = {
    id: `schedule-${approval.actionId}`,
    role: 'assistant_action',
    action: {
      id: `schedule-${approval.actionId}`,
      kind: 'schedule_picker',
      status: 'ready',
      title: approval.title === translate('Confirm action') ? translate('Confirm appointment') : approval.title,
      summary: approval.preview,
      payload: {
        ...(approval.appointment ?? {}),
        actionId: approval.actionId,
        patientId: approval.patientId,
        clientId: approval.patientCode,
        clientName: approval.patientCode,
      },
      actions: [],
      meta: { actionId: approval.actionId },
    },
  };
  return { ...state, approval: null, messages: [...state.messages, message] };
}

/** Answers of the local model are marked: general knowledge, never the clinician's records. */
export function markOffline(state: ReplyState, from: number): ReplyState {
  return {
    ...state,
    messages: state.messages.map((m, i) =>
      i >= from && m.role === 'assistant' && !m.offline ? { ...m, offline: true, sources: { items: [], fromGeneralKnowledge: true } } : m,
    ),
  };
}
