import { useState } from 'react';
import { failureText } from '../../core/api';
import { clinicianZone } from '../../core/home/home.logic';
import { translate } from '../../core/i18n';
import { downloadAuthenticated, serviceDownloadPath } from '../../core/lib/download';
import {
  approvalLine,
  artifactFileName,
  batchBackgroundLine,
  batchCount,
  batchQueuedLine,
  memoryUndoCall,
  overlapLines,
  supervisionItem,
} from './actions.logic';
import * as api from './api';
import { pageContext } from './context.logic';
import { defaultIds } from './stream.logic';
import type { AssistantAction, PanelMessage, ReplyState } from './types';
import type { Dispatch, MutableRefObject, SetStateAction } from 'react';
import { APPOINTMENT_CREATED_EVENT, TEXTS } from './assistantTexts';

interface Chat {
  stateRef: MutableRefObject<ReplyState>;
  setState: Dispatch<SetStateAction<ReplyState>>;
  add: (message: PanelMessage) => void;
  say: (content: string) => void;
  setError: (error: string | null) => void;
  send: (raw: string, explicit?: { type: 'patient'; id: number }) => Promise<void>;
  ids: ReturnType<typeof defaultIds>;
  context: ReturnType<typeof pageContext>;
  chartId: number | null;
  zone: ReturnType<typeof clinicianZone>;
}

/** What the conversation's cards do: approvals, follow-ups, downloads, memory undo, batches, the client chooser, supervision. */
export function useAssistantCards({ stateRef, setState, add, say, setError, send, ids, context, chartId, zone }: Chat) {
  const [cardBusy, setCardBusy] = useState<Record<string, 'loading' | 'done' | string>>({});
  /** Bookings the service refused for an overlap, by action: the lines of what they would overlap. */
  const [overlaps, setOverlaps] = useState<Record<string, string>>({});

  const busy = (key: string, value: 'loading' | 'done' | string | null) =>
    setCardBusy((b) => {
      const next = { ...b };
      if (value === null) delete next[key];
      else next[key] = value;
      return next;
    });

  async function approve(actionId: string, checkMark = true, closeCard = true, force = false) {
    const key = `approve:${actionId}`;
    if (cardBusy[key] === 'loading') return;
    busy(key, 'loading');
    setError(null);
    try {
      const answer = await api.confirmAction(actionId, true, TEXTS.confirmFailed, force);
      setOverlaps(({ [actionId]: _done, ...rest }) => rest);
      say(approvalLine(answer, checkMark, zone));
      if (answer.appointment) window.dispatchEvent(new CustomEvent(APPOINTMENT_CREATED_EVENT, { detail: answer.appointment }));
      if (closeCard) setState((s) => (s.approval?.actionId === actionId ? { ...s, approval: null } : s));
      busy(key, 'done');
    } catch (error) {
      busy(key, null);
      // An overlap is a question for the clinician, not a failure: the card asks it.
      const overlap = overlapLines(error, zone);
      if (overlap !== null) setOverlaps((o) => ({ ...o, [actionId]: overlap }));
      else setError(failureText(error, TEXTS.confirmFailed));
    }
  }

  async function cancel(actionId: string) {
    setState((s) => ({ ...s, approval: null }));
    try {
      await api.confirmAction(actionId, false, TEXTS.confirmFailed);
      say(translate(TEXTS.cancelled));
    } catch (error) {
      setError(failureText(error, TEXTS.confirmFailed));
    }
  }

  async function addFollowUp(action: AssistantAction) {
    const key = `follow:${action.id}`;
    if (cardBusy[key] === 'loading' || cardBusy[key] === 'done') return;
    busy(key, 'loading');
    const p = action.payload;
    const description = (typeof p.description === 'string' && p.description) || action.summary || action.title;
    try {
      await api.addFollowUp(action.id, {
        description,
        scheduledFor: p.scheduledFor ?? null,
        clientId: p.clientId ?? null,
        taskType: (typeof p.taskType === 'string' && p.taskType) || 'follow_up',
      });
      busy(key, 'done');
    } catch (error) {
      busy(key, `error:${failureText(error, TEXTS.followUpFailed)}`);
    }
  }

  async function download() {
    const artifact = stateRef.current.artifact;
    if (!artifact) return;
    const path = serviceDownloadPath(artifact.downloadUrl);
    const failed =
      path === null ||
      (await downloadAuthenticated(path, artifactFileName(artifact.title, artifact.format), TEXTS.downloadFailed)) !== null;
    if (failed) setError(translate(TEXTS.downloadFailed));
  }

  async function undo(messageId: string) {
    const message = stateRef.current.messages.find((m) => m.id === messageId);
    if (!message || message.role !== 'memory_chip' || message.status === 'undone') return;
    try {
      await api.undoMemory(memoryUndoCall(message));
      setState((s) => ({
        ...s,
        messages: s.messages.map((m) => (m.id === messageId && m.role === 'memory_chip' ? { ...m, status: 'undone' } : m)),
      }));
    } catch {
      setError(translate(TEXTS.undoFailed));
    }
  }

  async function sendBatch(background: boolean) {
    const batch = stateRef.current.batch;
    if (!batch || batch.selected.length === 0) return;
    const selected = batch.selected;
    try {
      if (background) {
        await api.createTask({
          directAction: {
            type: 'batch_assessments',
            params: { selectedPatientIds: selected, assessmentType: batch.assessmentType, spreadOption: batch.spreadOption },
          },
          context,
        });
        say(batchBackgroundLine(selected.length, batch.assessmentType));
      } else {
        const answer = await api.confirmBatch({
          selectedPatientIds: selected,
          assessmentType: batch.assessmentType,
          spreadOption: batch.spreadOption,
          actionId: batch.actionId,
        });
        say(batchQueuedLine(batchCount(answer, selected.length), batch.assessmentType, batch.spreadOption === 'spread'));
      }
      setState((s) => ({ ...s, batch: null }));
    } catch {
      setError(translate(background ? TEXTS.batchBackgroundFailed : TEXTS.batchFailed));
    }
  }

  const toggleBatch = (id: number) =>
    setState((s) =>
      s.batch
        ? {
            ...s,
            batch: {
              ...s.batch,
              selected: s.batch.selected.includes(id) ? s.batch.selected.filter((x) => x !== id) : [...s.batch.selected, id],
            },
          }
        : s,
    );

  function pick(id: number) {
    const chooser = stateRef.current.disambiguation;
    setState((s) => ({ ...s, disambiguation: null }));
    if (chooser) void send(chooser.originalMessage, { type: 'patient', id });
  }

  async function saveForSupervision(message: PanelMessage) {
    const item = supervisionItem(message, chartId);
    if (item.refused) {
      setError(translate(TEXTS.supervisionRefused));
      return;
    }
    try {
      await api.saveSupervisionItem(item.body);
      add({ id: ids.next(), role: 'system_action', content: translate(TEXTS.supervisionAdded), actionType: 'supervision_item_added' });
    } catch {
      setError(translate(TEXTS.supervisionFailed));
    }
  }

  return { cardBusy, overlaps, approve, cancel, addFollowUp, download, undo, sendBatch, toggleBatch, pick, saveForSupervision };
}
