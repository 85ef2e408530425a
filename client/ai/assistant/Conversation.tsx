import { ActionIcon, Chip, CloseButton, Group, Image, Loader, Paper, ScrollArea, Stack, Text, Textarea, Tooltip } from '@mantine/core';
import { IconMicrophone, IconPhoto, IconPlayerStopFilled, IconSend } from '@tabler/icons-react';
import { useEffect, useRef } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { useFeatures } from '../../core/features/registry';
import { phrase, translate } from '../../core/i18n';
import { IMAGE_TEXTS, MAX_IMAGES } from './attachments.logic';
import { useDictation } from './useDictation';
import { isolate } from '../../core/lib/bidi';
import { ErrorLine, MessageView, PendingCards, Streaming } from './cards';
import { startersFor } from './context.logic';
import type { Assistant } from './useAssistant';
import { surfaceOf } from '../../core/features/surfaces';

export interface Starter {
  label: string;
  prompt: string;
}

function StarterChips({
  starters,
  onPick,
  disabled,
}: {
  starters: readonly Starter[];
  onPick: (prompt: string) => void;
  disabled: boolean;
}) {
  return (
    <Group gap={6}>
      {starters.map((starter) => (
        <Chip key={starter.label} size="xs" checked={false} variant="outline" disabled={disabled} onClick={() => onPick(starter.prompt)}>
          {translate(starter.label)}
        </Chip>
      ))}
    </Group>
  );
}

/** The conversation with its cards, greeting and starters; shared by the floating panel and the phone page. */
export function Conversation({ assistant, starters: given }: { assistant: Assistant; starters?: readonly Starter[] }) {
  const { therapist } = useAuth();
  const { surfaces } = useFeatures();
  const { state, context } = assistant;
  const viewport = useRef<HTMLDivElement>(null);
  const surface = surfaceOf(surfaces, context.path);
  const { starters: pageStarters, own } = startersFor(surface, surfaces);
  const starters = given ?? pageStarters;
  const pending = state.waiting || !!state.approval || !!state.batch || !!state.disambiguation;

  useEffect(() => {
    const view = viewport.current;
    // Some environments (tests, old web views) have no element scrolling.
    if (view && typeof view.scrollTo === 'function') view.scrollTo({ top: view.scrollHeight });
  }, [state.messages.length, state.streaming, state.approval, state.artifact, state.batch, state.disambiguation, state.error]);

  const firstName =
    String(therapist?.full_name ?? '')
      .trim()
      .split(/\s+/)[0] || translate('there');
  const send = (prompt: string) => void assistant.send(prompt);

  return (
    <ScrollArea viewportRef={viewport} style={{ flex: 1 }} type="auto" offsetScrollbars>
      <Stack gap="xs" p="sm" aria-live="polite">
        {state.messages.length === 0 && (
          <Stack gap="xs" py="xs">
            <Text fw={600}>{translate('Hi {name}! 👋', { name: isolate(firstName) })}</Text>
            <Text size="sm" c="dimmed">
              {context.credentialType === 'trainee'
                ? translate('Bring your clinical thinking here, not random AI. Try a starter below, or ask anything.')
                : context.patientName
                  ? translate('I can schedule, send an assessment, pull a report, or find resources for {name}.', {
                      name: context.patientName,
                    })
                  : translate("I can see you're on {label}. Try a starter below, or ask anything.", { label: translate(context.label) })}
            </Text>
            <StarterChips starters={starters.slice(0, 3)} onPick={send} disabled={state.waiting} />
          </Stack>
        )}
        {state.messages.map((message) => (
          <MessageView key={message.id} message={message} assistant={assistant} />
        ))}
        <Streaming assistant={assistant} />
        <PendingCards assistant={assistant} />
        <ErrorLine assistant={assistant} />
        {state.messages.length > 0 && !pending && (own || given) && starters.length > 0 && (
          <Stack gap={4} pt={4}>
            <Text size="xs" c="dimmed">
              {translate('{label} actions', { label: translate(given ? 'Nuvo' : context.label) })}
            </Text>
            <StarterChips starters={starters} onPick={send} disabled={state.waiting} />
          </Stack>
        )}
      </Stack>
    </ScrollArea>
  );
}

function ImageChips({ assistant }: { assistant: Assistant }) {
  const { images, converting, isTrainee } = assistant;
  if (images.length === 0 && !converting) return null;
  return (
    <Stack gap={4} px="sm" pt="xs" data-testid="composer-images">
      <Group gap={6}>
        {images.map((image) => (
          <Paper key={image.id} withBorder radius="sm" pos="relative" w={52} h={52} style={{ overflow: 'hidden' }}>
            <Image src={image.dataUrl} alt={image.name || translate('Attached image')} w={52} h={52} fit="cover" />
            <CloseButton
              size="xs"
              radius="xl"
              variant="filled"
              pos="absolute"
              top={2}
              right={2}
              aria-label={translate('Remove image {name}', { name: image.name || translate('Attached image') })}
              onClick={() => assistant.removeImage(image.id)}
            />
          </Paper>
        ))}
        {converting && (
          <Group gap={6}>
            <Loader size="xs" />
            <Text size="xs" c="dimmed">
              {translate(IMAGE_TEXTS.converting)}
            </Text>
          </Group>
        )}
      </Group>
      {isTrainee && images.length > 0 && (
        <Text size="xs" c="dimmed">
          {translate(PHI_NOTE)}
        </Text>
      )}
    </Stack>
  );
}

const PHI_NOTE = phrase('Only attach agency PHI if your site permits Nuvo alongside the official EHR.');

const filesOf = (list: FileList | null | undefined): File[] => (list ? Array.from(list) : []);

export function Composer({
  assistant,
  autoFocusKey,
  allowImages = true,
  sendSpokenWords = false,
}: {
  assistant: Assistant;
  autoFocusKey?: unknown;
  /** The phone page sends words only. */
  allowImages?: boolean;
  /** The phone page records what is said and sends the transcript as the message. */
  sendSpokenWords?: boolean;
}) {
  const input = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const { draft, setDraft, state, images, isTrainee } = assistant;
  useEffect(() => {
    if (autoFocusKey === undefined || autoFocusKey === false) return;
    const timer = setTimeout(() => input.current?.focus(), 100);
    return () => clearTimeout(timer);
  }, [autoFocusKey]);
  const submit = () => assistant.sendDraft();
  const full = images.length >= MAX_IMAGES;
  const dictation = useDictation(
    (words) => {
      if (sendSpokenWords) {
        // Sending empties the composer; anything typed before speaking stays for the next message.
        const typed = input.current?.value ?? '';
        if (words.trim()) void assistant.send(words);
        if (typed.trim()) setDraft(typed);
        return;
      }
      setDraft((current) => (current.trim() ? `${current.trimEnd()} ${words}` : words));
      setTimeout(() => input.current?.focus(), 50);
    },
    { recordOnly: sendSpokenWords },
  );
  const dictationLine = dictation.error
    ? dictation.error
    : dictation.transcribing
      ? translate('Transcribing...')
      : dictation.listening
        ? translate('Listening... tap mic to stop')
        : null;
  return (
    <Stack
      gap={0}
      style={{ borderTop: '1px solid var(--mantine-color-default-border)' }}
      onDragOver={(event) => {
        if (allowImages && event.dataTransfer.types.includes('Files')) event.preventDefault();
      }}
      onDrop={(event) => {
        if (!allowImages || event.dataTransfer.files.length === 0) return;
        event.preventDefault();
        void assistant.attach(filesOf(event.dataTransfer.files));
      }}
    >
      {allowImages && <ImageChips assistant={assistant} />}
      {dictationLine && (
        <Text size="xs" px="sm" pt={6} c={dictation.error ? 'red' : 'dimmed'} role={dictation.error ? 'alert' : 'status'}>
          {dictationLine}
        </Text>
      )}
      <Group gap="xs" p="sm" wrap="nowrap" align="flex-end">
        {allowImages && (
          <>
            <input
              ref={picker}
              type="file"
              accept="image/*,.heic,.heif"
              multiple
              hidden
              data-testid="composer-image-input"
              onChange={(event) => {
                const files = filesOf(event.currentTarget.files);
                event.currentTarget.value = '';
                void assistant.attach(files);
              }}
            />
            <Tooltip label={translate(isTrainee ? PHI_NOTE : full ? IMAGE_TEXTS.tooMany : 'Attach images')} multiline w={220} withArrow>
              <ActionIcon
                size="lg"
                radius="xl"
                variant="subtle"
                color="gray"
                disabled={state.waiting || full}
                onClick={() => picker.current?.click()}
                aria-label={translate('Attach images')}
              >
                <IconPhoto size={18} />
              </ActionIcon>
            </Tooltip>
          </>
        )}
        {dictation.mode !== 'none' && (
          <Tooltip label={translate(dictation.listening ? 'Tap to stop' : 'Tap to dictate')} withArrow>
            <ActionIcon
              size="lg"
              radius="xl"
              variant={dictation.listening ? 'filled' : 'subtle'}
              color={dictation.listening ? 'red' : 'gray'}
              disabled={(state.waiting || dictation.transcribing) && !dictation.listening}
              onClick={dictation.toggle}
              aria-label={translate(dictation.listening ? 'Tap to stop' : 'Tap to dictate')}
              aria-pressed={dictation.listening}
            >
              {dictation.listening ? <IconPlayerStopFilled size={16} /> : <IconMicrophone size={18} />}
            </ActionIcon>
          </Tooltip>
        )}
        <Textarea
          ref={input}
          data-assistant-composer
          style={{ flex: 1 }}
          autosize
          minRows={1}
          maxRows={5}
          placeholder={translate('Ask Nuvo anything…')}
          aria-label={translate('Message Nuvo')}
          value={draft}
          disabled={state.waiting}
          onChange={(event) => setDraft(event.currentTarget.value)}
          onPaste={(event) => {
            const files = filesOf(event.clipboardData?.files);
            if (!allowImages || files.length === 0) return;
            event.preventDefault();
            void assistant.attach(files);
          }}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
              event.preventDefault();
              submit();
            }
          }}
        />
        <ActionIcon
          size="lg"
          radius="xl"
          onClick={submit}
          disabled={state.waiting || (draft.trim() === '' && images.length === 0)}
          aria-label={translate('Send')}
        >
          <IconSend size={18} />
        </ActionIcon>
      </Group>
    </Stack>
  );
}
