import { useQuery } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useLocation } from 'react-router';
import { apiFetch, errorMessage, failureText, isDesktopHost } from '../../core/api';
import { useAuth } from '../../core/auth/AuthProvider';
import { clinicianZone } from '../../core/home/home.logic';
import { useFeatures } from '../../core/features/registry';
import { translate } from '../../core/i18n';
import { readStorage, writeStorage } from '../../core/lib/storage';
import { isNetworkFailure, OFFLINE_ANSWER_HEADER, offlineChat, offlineStreamFetch } from '../offline';
import { BACKGROUND_REPLY, backgroundMessage, IMAGE_ONLY_PROMPT, isLongWork, MOBILE_BACKGROUND_REPLY, userLine } from './actions.logic';
import { admitImages, attachmentsOf, MAX_IMAGES, messageText as chatText, type ComposerImage } from './attachments.logic';
import { readImage } from './imageFiles';
import * as api from './api';
import { chartIdOf, pageContext } from './context.logic';
import { formatProfile, nextStage, stageAfter, STAGES } from './onboarding.logic';
import { defaultIds, emptyReply, readReply } from './stream.logic';
import { approvalAsScheduleCard, markOffline } from './reply.logic';
import { useAssistantCards } from './useAssistantCards';
import { CHAT_PROMPT_EVENT, TEXTS } from './assistantTexts';
import type { PanelMessage, ReplyState } from './types';

// The texts and event names live apart so the card actions can use them without a cycle.
export { APPOINTMENT_CREATED_EVENT, CHAT_PROMPT_EVENT, TEXTS } from './assistantTexts';

const ONBOARDING_FLAG = 'nuvo_onboarding_shown';
/** Once per page load, whichever instance mounts first. */
let onboardingChecked = false;

export interface AssistantOptions {
  /** The full-screen phone page: no page context, no offline fallback, mobile hand-off texts. */
  mobile?: boolean;
  open?: boolean;
  onOpen?: () => void;
}

/**
 * The conversation and everything the panel can do with it. It lives in this component's memory
 * only: nothing of it is stored, put in an address, logged, or shown in a title or notification.
 */
export function useAssistant({ mobile = false, open = true, onOpen }: AssistantOptions = {}) {
  const { therapist } = useAuth();
  const { surfaces } = useFeatures();
  const { pathname } = useLocation();
  const [state, setState] = useState<ReplyState>(emptyReply);
  const [draft, setDraft] = useState('');
  const [images, setImages] = useState<ComposerImage[]>([]);
  const [converting, setConverting] = useState(false);
  const imagesRef = useRef(images);
  imagesRef.current = images;
  const [unread, setUnread] = useState(false);
  const ids = useRef(defaultIds()).current;
  const stateRef = useRef(state);
  stateRef.current = state;
  const openRef = useRef(open);
  openRef.current = open;

  const clients = useQuery({ queryKey: api.assistantKeys.clients, queryFn: api.fetchClients, staleTime: 60_000, enabled: !!therapist });
  const context = useMemo(
    () => pageContext(pathname, surfaces, therapist ?? null, (clients.data ?? []) as never[]),
    [pathname, surfaces, therapist, clients.data],
  );
  const chartId = chartIdOf(pathname);
  const isTrainee = context.credentialType === 'trainee';
  /** Times the service wrote are on the clinician's clock; cards show them on the same one. */
  const zone = clinicianZone(therapist ?? null);

  const add = useCallback((message: PanelMessage) => setState((s) => ({ ...s, messages: [...s.messages, message] })), []);
  const say = useCallback((content: string) => add({ id: ids.next(), role: 'assistant', content }), [add, ids]);
  const setError = useCallback((error: string | null) => setState((s) => ({ ...s, error })), []);

  const send = useCallback(
    async (raw: string, explicit?: { type: 'patient'; id: number }, attached: readonly ComposerImage[] = []) => {
      const text = chatText(raw, attached.length, IMAGE_ONLY_PROMPT);
      const current = stateRef.current;
      if (!text || current.waiting) return;
      const pending = current.approval || current.batch || current.disambiguation;
      const last = current.messages.at(-1);
      const inOnboarding = !!last && last.role === 'assistant' && last.onboarding === true;
      setDraft('');
      if (attached.length > 0) setImages([]);
      setState((s) => ({
        ...s,
        error: null,
        approval: null,
        artifact: null,
        disambiguation: null,
        batch: null,
        messages: [...s.messages, { id: ids.next(), role: 'user', content: userLine(text, attached.length) }],
      }));

      if (attached.length === 0 && !inOnboarding && !explicit && !pending && isLongWork(text)) {
        try {
          const task = await api.createTask(
            mobile ? { prompt: text, context: { surface: 'mobile_nuvo', label: 'Nuvo (mobile)' } } : { prompt: text, context },
          );
          say(backgroundMessage(mobile ? MOBILE_BACKGROUND_REPLY : BACKGROUND_REPLY, String(task.title ?? '')));
          return;
        } catch {
          // A task that cannot be created is answered in the chat instead.
        }
      }

      if (inOnboarding && last && last.role === 'assistant') {
        await answerOnboarding(last.onboardingStage ?? STAGES[0]?.stage ?? '', text);
        return;
      }

      setState((s) => ({ ...s, waiting: true, finished: false, streaming: '', sources: null }));
      const contextId = explicit?.id ?? chartId;
      const body: api.ChatBody = mobile
        ? { message: text, responseStyle: context.responseStyle }
        : {
            message: text,
            contextType: contextId !== null ? 'patient' : null,
            contextId,
            pageContext: context,
            responseStyle: context.responseStyle,
            imageAttachments: attachmentsOf(attached),
          };
      // The turns before this one, from when sending began: by now the state may or may not
      // hold the new question (a render happens while a background task is tried), and the
      // question travels on its own.
      const history = current.messages
        .filter((m): m is Extract<PanelMessage, { role: 'user' | 'assistant' }> => m.role === 'user' || m.role === 'assistant')
        .map((m) => ({ role: m.role, content: m.content }));
      let response: Response;
      try {
        const withTurns = { ...body, messages: history.slice(-8) } as api.ChatBody;
        // The local model reads text only, so a message with images never falls back to it: when
        // the service can't be reached it fails with its sentence and keeps its images for a retry.
        response = mobile
          ? await apiFetch('/agent/chat', api.chatInit(body))
          : attached.length > 0
            ? await apiFetch('/agent/chat', api.chatInit(withTurns))
            : await offlineStreamFetch('/agent/chat', api.chatInit(withTurns));
      } catch (error) {
        if (!mobile && attached.length === 0 && isDesktopHost() && isNetworkFailure(error)) {
          await answerOffline(text, history);
          return;
        }
        keepForRetry(raw, attached);
        setState((s) => ({ ...s, waiting: false, error: failureText(error, TEXTS.chatFailed) }));
        return;
      }
      const offline = response.headers.get(OFFLINE_ANSWER_HEADER) === '1';
      if (!response.ok) {
        if (offline) {
          setState((s) => ({ ...s, waiting: false, error: translate(TEXTS.offlineNotReady) }));
          say(translate(TEXTS.lostCloud));
          return;
        }
        const error = await errorMessage(response, translate(TEXTS.chatFailed));
        keepForRetry(raw, attached);
        setState((s) => ({ ...s, waiting: false, error }));
        return;
      }
      setState((s) => ({ ...s, arrivingOffline: offline }));
      try {
        await readReply(
          response,
          (change) =>
            setState((s) => {
              let next = change(s);
              if (mobile && next.approval && next.approval !== s.approval) next = approvalAsScheduleCard(next);
              if (offline && next.messages !== s.messages) next = markOffline(next, s.messages.length);
              return next;
            }),
          ids,
        );
      } catch (error) {
        setState((s) => ({ ...s, waiting: false, finished: true, error: failureText(error, TEXTS.chatFailed) }));
      }
      setState(({ arrivingOffline: _done, ...s }) => s);
      if (!openRef.current) setUnread(true);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [chartId, context, mobile, ids, say],
  );

  /** A message the service never took keeps its images (and words) in the composer for another try. */
  function keepForRetry(raw: string, attached: readonly ComposerImage[]) {
    if (attached.length === 0) return;
    setImages((list) => (list.length === 0 ? [...attached] : list));
    setDraft((current) => (current.trim() === '' ? raw : current));
  }

  async function answerOffline(text: string, history: { role: string; content: string }[]) {
    try {
      const answer = await offlineChat(text, history, context);
      add({
        id: ids.next(),
        role: 'assistant',
        content: answer || translate(TEXTS.offlineEmpty),
        sources: { items: [], fromGeneralKnowledge: true },
        offline: true,
      });
      setState((s) => ({ ...s, waiting: false }));
    } catch (error) {
      // The local model's failures are our own sentences, kept in English until shown.
      setState((s) => ({ ...s, waiting: false, error: translate(failureText(error, TEXTS.offlineNotReady)) }));
      say(translate(TEXTS.lostCloud));
    }
  }

  async function answerOnboarding(stage: string, response: string) {
    try {
      await api.saveOnboardingAnswer(stage, response);
      const next = stageAfter(stage);
      if (next) {
        add({ id: ids.next(), role: 'assistant', content: translate(next.prompt), onboarding: true, onboardingStage: next.stage });
        return;
      }
      const { answers = [] } = await api.onboardingProgress();
      const saved = await api.saveOnboardingProfile(formatProfile(answers));
      say(saved.message || translate(TEXTS.onboardingSaved));
    } catch (error) {
      setError(failureText(error, TEXTS.onboardingFailed));
      say(translate(TEXTS.onboardingKept));
    }
  }

  // The first interview, once per page load, for a clinician who has not done it.
  useEffect(() => {
    if (mobile || !therapist || onboardingChecked) return;
    onboardingChecked = true;
    void (async () => {
      try {
        const assistant = await api.assistantState();
        if (assistant.account?.onboarding?.completed || assistant.profile || readStorage(ONBOARDING_FLAG, 'session')) return;
        writeStorage(ONBOARDING_FLAG, '1', 'session');
        let stage = STAGES[0];
        try {
          stage = nextStage((await api.onboardingProgress()).answers ?? []);
        } catch {
          // Start from the first question.
        }
        if (!stage) return;
        onOpen?.();
        add({ id: ids.next(), role: 'assistant', content: translate(stage.prompt), onboarding: true, onboardingStage: stage.stage });
      } catch {
        // Without the assistant's state there is no interview to offer.
      }
    })();
  }, [mobile, therapist, add, ids, onOpen]);

  // Other pages and cards hand text to the assistant.
  useEffect(() => {
    const onPrompt = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      const text =
        typeof detail === 'string' ? detail : detail && typeof detail === 'object' ? String((detail as { text?: unknown }).text ?? '') : '';
      const sendNow = !!detail && typeof detail === 'object' && (detail as { send?: unknown }).send === true;
      onOpen?.();
      setUnread(false);
      setDraft(text);
      setTimeout(() => document.querySelector<HTMLTextAreaElement>('[data-assistant-composer]')?.focus(), 80);
      if (sendNow) setTimeout(() => void send(text), 120);
    };
    window.addEventListener(CHAT_PROMPT_EVENT, onPrompt);
    return () => window.removeEventListener(CHAT_PROMPT_EVENT, onPrompt);
  }, [onOpen, send]);

  useEffect(() => {
    if (open) setUnread(false);
  }, [open]);

  /** Picked, pasted or dropped files: the ones that fit join the composer, the rest get a sentence. */
  const attach = useCallback(
    async (files: readonly File[]) => {
      const { take, refusal } = admitImages(files, imagesRef.current.length);
      setError(refusal ? translate(refusal) : null);
      for (const file of take) {
        try {
          const image = await readImage(file, setConverting);
          setImages((list) => (list.length < MAX_IMAGES ? [...list, image] : list));
        } catch (error) {
          setError(failureText(error, 'Could not read that image.'));
        }
      }
    },
    [setError],
  );

  const cards = useAssistantCards({ stateRef, setState, add, say, setError, send, ids, context, chartId, zone });

  return {
    ...cards,
    state,
    draft,
    setDraft,
    images,
    converting,
    attach,
    removeImage: (id: string) => setImages((list) => list.filter((image) => image.id !== id)),
    sendDraft: () => void send(draft, undefined, imagesRef.current),
    unread,
    context,
    zone,
    isTrainee,
    send,
    clients: clients.data ?? [],
    dismissError: () => setError(null),
    closeBatch: () => setState((s) => ({ ...s, batch: null })),
    closeChooser: () => setState((s) => ({ ...s, disambiguation: null })),
  };
}

export type Assistant = ReturnType<typeof useAssistant>;
