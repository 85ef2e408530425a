import { Alert, Button, Card, CloseButton, Group, Progress, Stack, Text, UnstyledButton } from '@mantine/core';
import { useCallback, useContext, useEffect, useRef, useState } from 'react';
import { AuthContext } from '../../core/auth/AuthProvider';
import { getDesktopHost, isDesktopHost } from '../../core/desktop/host';
import { phrase, translate } from '../../core/i18n';
import { forgetSidecarReadiness, jsonFields, sidecarFetch } from './sidecar';
import { memoryShort, readStatus, setupView, sizeLine, type ModelOffer, type SidecarStatus } from './setup.logic';
import { ModelFileButton } from './ModelFileButton';
import classes from './offline.module.css';
import { readStorage, writeStorage } from '../../core/lib/storage';

const LATER_KEY = 'nuvo_offline_setup_later';

export const STATUS_POLL_MS = 2500;
const STATUS_LIMIT_MS = 2000;
const SELECT_LIMIT_MS = 4000;
export const SIDECAR_READY_EVENT = 'sidecar-ready';

const STARTING = phrase('Offline AI is starting.');

function deviceMemory(): number | undefined {
  try {
    const value = (navigator as Navigator & { deviceMemory?: unknown }).deviceMemory;
    return typeof value === 'number' ? value : undefined;
  } catch {
    return undefined;
  }
}

/** Fails with the server's own reason for refusing a selection, else the caller's sentence. */
async function selectModel(key: string, fallback: string): Promise<SidecarStatus> {
  let response: Response;
  try {
    response = await sidecarFetch('/nuvo/models/select', SELECT_LIMIT_MS, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ model_key: key }),
    });
  } catch {
    throw new Error(fallback);
  }
  const fields = await jsonFields(response);
  if (!response.ok) {
    const reason = [fields.detail, fields.error].find((value) => typeof value === 'string' && value.trim() !== '');
    throw new Error(typeof reason === 'string' ? reason : fallback);
  }
  return readStatus(fields);
}

/** The floating card through which a user of the desktop window sets up the local model. */
export default function OfflineSetupPanel() {
  if (!isDesktopHost()) return null;
  return <OfflineSetupCard />;
}

function OfflineSetupCard() {
  const [status, setStatus] = useState<SidecarStatus | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [selecting, setSelecting] = useState(false);
  // "Later" lasts until the program starts again; setup is still offered then.
  const [later, setLater] = useState(() => readStorage(LATER_KEY, 'session') === '1');
  const auth = useContext(AuthContext);
  // A slow answer that lands after a newer one must not put the older state back.
  const latest = useRef(0);

  const poll = useCallback(async () => {
    const ticket = ++latest.current;
    try {
      const response = await sidecarFetch('/nuvo/status', STATUS_LIMIT_MS);
      if (!response.ok) throw new Error(STARTING);
      const next = readStatus(await jsonFields(response));
      if (ticket < latest.current) return;
      setStatus(next);
      setMessage(null);
    } catch {
      if (ticket < latest.current) return;
      setMessage(STARTING);
    }
  }, []);

  useEffect(() => {
    void poll();
    const timer = setInterval(() => void poll(), STATUS_POLL_MS);
    return () => clearInterval(timer);
  }, [poll]);

  // The host announces the moment the model has loaded; no need to wait for the next poll.
  useEffect(() => {
    const host = getDesktopHost();
    if (!host) return;
    let stop: unknown;
    let gone = false;
    const onReady = () => {
      forgetSidecarReadiness();
      void poll();
    };
    try {
      Promise.resolve(host.listen(SIDECAR_READY_EVENT, onReady))
        .then((unlisten) => {
          if (gone && typeof unlisten === 'function') (unlisten as () => void)();
          else stop = unlisten;
        })
        .catch(() => undefined);
    } catch {
      // Without the event the poll still sees the model load.
    }
    return () => {
      gone = true;
      if (typeof stop === 'function') (stop as () => void)();
    };
  }, [poll]);

  const choose = async (key: string, fallback: string) => {
    setSelecting(true);
    latest.current++;
    try {
      setStatus(await selectModel(key, fallback));
      setMessage(null);
    } catch (error) {
      setMessage(error instanceof Error ? error.message : fallback);
    } finally {
      setSelecting(false);
    }
  };

  // The sign-in pages keep their form on the right, where the card would sit over the button
  // that signs in; setup waits for a clinician, who is the one to keep Nuvo open while it runs.
  if (auth && !auth.isLoading && !auth.therapist) return null;

  if (!status) {
    if (!message) return null;
    return (
      <Card role="status" aria-live="polite" withBorder shadow="md" padding="sm" radius="md" className={classes.card}>
        <Text size="sm" c="dimmed">
          {translate(message)}
        </Text>
      </Card>
    );
  }

  const view = setupView(status);
  if (view.kind === 'hidden') return null;
  // Only the offer can wait; a download or a failure in progress stays in view.
  if (later && view.kind === 'choose') return null;

  return (
    <Card
      role="region"
      aria-label={translate('Set up offline AI')}
      withBorder
      shadow="md"
      padding="md"
      radius="md"
      className={classes.card}
    >
      <Stack gap="sm">
        <Group justify="space-between" align="flex-start" wrap="nowrap">
          <div>
            <Text fw={600}>{translate('Set up offline AI')}</Text>
            <Text size="sm" c="dimmed">
              {translate('Choose how much local capability to keep on this laptop. Nuvo stays usable while setup runs.')}
            </Text>
          </div>
          {view.kind === 'choose' && (
            <CloseButton
              size="sm"
              aria-label={translate('Later')}
              title={translate('Later')}
              disabled={selecting}
              onClick={() => {
                writeStorage(LATER_KEY, '1', 'session');
                setLater(true);
              }}
            />
          )}
        </Group>
        {view.kind === 'choose' && (
          <Stack gap="xs">
            {view.offers.map((offer) => (
              <OfferButton
                key={offer.key}
                offer={offer}
                disabled={selecting}
                onChoose={() => void choose(offer.key, phrase('Could not start offline setup.'))}
              />
            ))}
          </Stack>
        )}
        {view.kind === 'progress' && (
          <Stack gap={6} role="status" aria-live="polite">
            <Text size="sm" fw={500}>
              {translate(view.loading ? 'Loading offline AI' : 'Downloading offline AI')} · {view.percent}%
            </Text>
            <Progress value={view.percent} aria-label={translate('Setup progress')} />
            <Text size="xs" c="dimmed">
              {view.model.name} - {translate('you can keep using Nuvo while this finishes.')}
            </Text>
          </Stack>
        )}
        {view.kind === 'paused' && (
          <Alert color="yellow" variant="light" title={translate('Offline setup paused. Check your connection and retry.')}>
            {view.retryKey !== '' && (
              <Button
                size="xs"
                mt={4}
                loading={selecting}
                onClick={() => void choose(view.retryKey, phrase('Could not restart offline setup.'))}
              >
                {translate('Retry setup')}
              </Button>
            )}
          </Alert>
        )}
        {view.kind === 'intro' && status.models.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No offline AI options are available yet.')}
          </Text>
        )}
        {(view.kind === 'choose' || view.kind === 'intro' || view.kind === 'paused') && (
          <ModelFileButton
            disabled={selecting}
            onStatus={(next) => {
              latest.current++;
              setStatus(next);
            }}
            onMessage={setMessage}
          />
        )}
        {message && (
          <Text size="sm" c="orange.8" role="alert">
            {translate(message)}
          </Text>
        )}
      </Stack>
    </Card>
  );
}

function OfferButton({ offer, disabled, onChoose }: { offer: ModelOffer; disabled: boolean; onChoose: () => void }) {
  const size = sizeLine(offer);
  const short = memoryShort(offer.min_ram_gb, deviceMemory());
  return (
    <UnstyledButton className={classes.offer} disabled={disabled} onClick={onChoose} data-disabled={disabled || undefined}>
      <Text size="sm" fw={600}>
        {offer.name}
      </Text>
      {offer.tagline && (
        <Text size="xs" c="dimmed">
          {offer.tagline}
        </Text>
      )}
      {size && <Text size="xs">{size}</Text>}
      {short && (
        <Text size="xs" c="orange.8">
          {translate('This computer may have less memory than this option needs.')}
        </Text>
      )}
    </UnstyledButton>
  );
}
