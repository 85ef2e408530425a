import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { readDataStream } from '../../core/lib/dataStream';
import { readStorage, writeStorage } from '../../core/lib/storage';
import { consultKeys, fetchConsults, fetchMessages, saveStyle, sendConsult } from './api';
import { IMAGE_ONLY_PROMPT, isStyle, type Message, type ResponseStyle, STYLE_KEY } from './consult.logic';

export interface DocumentCard {
  title: string;
  downloadUrl: string;
  format: string;
}

function dataUrlOf(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error('unreadable'));
    reader.readAsDataURL(file);
  });
}

const idParam = (value: string | null) => (value && /^\d+$/.test(value) ? Number(value) : null);

/** The consult in hand: its messages, context and style, sending and the kept list. */
export function useConsult() {
  const queryClient = useQueryClient();
  const { therapist, refreshTherapist } = useAuth();
  const [params] = useSearchParams();
  const location = useLocation();
  const state = (location.state ?? {}) as { contextType?: string; contextId?: unknown; initialPrompt?: unknown };
  const presetId =
    idParam(params.get('patientId') ?? params.get('contextId')) ??
    (state.contextType === 'patient' ? idParam(String(state.contextId ?? '')) : null);

  const [conversationId, setConversationId] = useState<number | null>(null);
  const [messages, setMessages] = useState<Message[]>([]);
  const [clientId, setClientId] = useState<number | null>(presetId);
  const [draft, setDraft] = useState(typeof state.initialPrompt === 'string' ? state.initialPrompt : '');
  const [images, setImages] = useState<File[]>([]);
  const [streaming, setStreaming] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [documents, setDocuments] = useState<DocumentCard[]>([]);
  const stored = readStorage(STYLE_KEY);
  const [style, setStyleState] = useState<ResponseStyle>(
    isStyle(therapist?.assistant_verbosity) ? therapist.assistant_verbosity : isStyle(stored) ? stored : 'balanced',
  );
  const abort = useRef<AbortController | null>(null);

  // The profile's value wins whenever it changes, and is mirrored for other pages.
  useEffect(() => {
    const value = therapist?.assistant_verbosity;
    if (isStyle(value)) {
      setStyleState(value);
      writeStorage(STYLE_KEY, value);
    }
  }, [therapist?.assistant_verbosity]);
  useEffect(() => () => abort.current?.abort(), []);

  const list = useQuery({ queryKey: consultKeys.list, queryFn: fetchConsults });

  const setStyle = (value: ResponseStyle) => {
    setStyleState(value);
    writeStorage(STYLE_KEY, value);
    void saveStyle(value).then(
      (body) => (body?.therapist ? refreshTherapist(body.therapist as never) : undefined),
      () => undefined,
    );
  };

  const reset = useCallback(() => {
    abort.current?.abort();
    setConversationId(null);
    setMessages([]);
    setDocuments([]);
    setStreaming(null);
    setFailure(null);
  }, []);

  const open = async (id: number, contextId: number | null) => {
    reset();
    try {
      setMessages(await fetchMessages(id));
      setConversationId(id);
      setClientId(contextId);
    } catch (e) {
      setFailure(e instanceof Error ? e.message : translate('Could not open that consult session'));
    }
  };

  const send = async (text: string) => {
    if (streaming !== null) return;
    const typed = text.trim();
    if (!typed && images.length === 0) return;
    const message = typed || IMAGE_ONLY_PROMPT;
    setFailure(null);
    let attachments: { mimeType: string; dataUrl: string }[];
    try {
      attachments = await Promise.all(images.map(async (file) => ({ mimeType: file.type, dataUrl: await dataUrlOf(file) })));
    } catch {
      setFailure(translate('Could not read that image.'));
      return;
    }
    const note =
      attachments.length === 0
        ? ''
        : `\n\n[${attachments.length === 1 ? translate('Attached 1 image') : translate('Attached {n} images', { n: attachments.length })}]`;
    setMessages((m) => [...m, { role: 'user', content: message + note }]);
    setDraft('');
    setImages([]);
    setStreaming('');
    const controller = new AbortController();
    abort.current = controller;
    try {
      const response = await sendConsult(
        {
          message,
          conversationId,
          contextType: clientId ? 'patient' : null,
          contextId: clientId,
          responseStyle: style,
          imageAttachments: attachments,
        },
        controller.signal,
      );
      let newId: number | null = null;
      const answer = await readDataStream(response, {
        signal: controller.signal,
        onText: (soFar) => setStreaming(soFar),
        onEvent: (event) => {
          if ((event.done === true || event.type === 'done') && typeof event.conversation_id === 'number') newId = event.conversation_id;
          if (event.type === 'document_ready' && typeof event.downloadUrl === 'string') {
            setDocuments((d) => [
              ...d,
              { title: String(event.title ?? ''), downloadUrl: String(event.downloadUrl), format: String(event.format ?? 'pdf') },
            ]);
          }
        },
      });
      setMessages((m) => [...m, { role: 'assistant', content: answer }]);
      if (newId !== null) setConversationId(newId);
      void queryClient.invalidateQueries({ queryKey: consultKeys.list });
    } catch (e) {
      if (controller.signal.aborted) return;
      setFailure(e instanceof Error && e.message ? e.message : translate('Chat failed'));
    } finally {
      setStreaming(null);
    }
  };

  return {
    list,
    conversationId,
    messages,
    clientId,
    setClientId,
    draft,
    setDraft,
    images,
    setImages,
    streaming,
    failure,
    setFailure,
    documents,
    style,
    setStyle,
    reset,
    open,
    send,
  };
}

export type ConsultState = ReturnType<typeof useConsult>;
