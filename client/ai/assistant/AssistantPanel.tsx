import { ActionIcon, Group, Indicator, Paper, Stack, Text, Tooltip } from '@mantine/core';
import { IconSparkles, IconX } from '@tabler/icons-react';
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { readStorageJson, removeStorage, writeStorage } from '../../core/lib/storage';
import { Composer, Conversation } from './Conversation';
import { answeringOffline } from './stream.logic';
import { clampInto, FAB_SIZE, isDrag, panelSize, readPoint, type Point } from './position.logic';
import { useAssistant } from './useAssistant';

const FAB_KEY = 'nuvo_fab_pos';
const PANEL_KEY = 'nuvo_panel_pos';

const viewSize = () => ({ width: window.innerWidth, height: window.innerHeight });

/** Follows a press on `handle`; a move past the threshold is a drag and ends by storing where it was let go. */
function useDraggable(storageKey: string, size: () => { width: number; height: number }, onClick?: () => void) {
  const [position, setPosition] = useState<Point | null>(() => readPoint(readStorageJson(storageKey)));
  const press = useRef<{ start: Point; origin: Point; dragged: boolean; at: Point | null } | null>(null);

  const onPointerDown = (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest('[data-no-drag]')) return;
    const box = (event.currentTarget.closest('[data-draggable]') ?? event.currentTarget).getBoundingClientRect();
    press.current = { start: { x: event.clientX, y: event.clientY }, origin: { x: box.left, y: box.top }, dragged: false, at: null };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLElement>) => {
    const p = press.current;
    if (!p) return;
    const here = { x: event.clientX, y: event.clientY };
    if (!p.dragged && !isDrag(p.start, here)) return;
    p.dragged = true;
    p.at = clampInto({ x: p.origin.x + here.x - p.start.x, y: p.origin.y + here.y - p.start.y }, size(), viewSize());
    setPosition(p.at);
  };
  const onPointerUp = () => {
    const p = press.current;
    press.current = null;
    if (!p) return;
    if (p.dragged && p.at) writeStorage(storageKey, JSON.stringify(p.at));
    else if (!p.dragged) onClick?.();
  };
  const reset = () => {
    removeStorage(storageKey);
    setPosition(null);
  };
  return { position, handlers: { onPointerDown, onPointerMove, onPointerUp }, reset };
}

/** The assistant on every workspace page: a round launcher and the floating conversation panel. */
export default function AssistantPanel() {
  const [open, setOpen] = useState(false);
  // Floating cards of other features (offline setup) step aside while the panel is open.
  useEffect(() => {
    document.documentElement.toggleAttribute('data-assistant-open', open);
    return () => document.documentElement.removeAttribute('data-assistant-open');
  }, [open]);
  const show = useCallback(() => setOpen(true), []);
  const assistant = useAssistant({ open, onOpen: show });
  const offline = answeringOffline(assistant.state.messages, assistant.state.arrivingOffline);
  const [, rerender] = useState(0);
  useEffect(() => {
    const onResize = () => rerender((n) => n + 1);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  const fab = useDraggable(
    FAB_KEY,
    () => ({ width: FAB_SIZE, height: FAB_SIZE }),
    () => setOpen((o) => !o),
  );
  const panel = useDraggable(PANEL_KEY, () => panelSize(viewSize()));
  const size = panelSize(viewSize());
  const fabAt = fab.position ? clampInto(fab.position, { width: FAB_SIZE, height: FAB_SIZE }, viewSize()) : null;
  const panelAt = panel.position ? clampInto(panel.position, size, viewSize()) : null;
  const { context } = assistant;

  return (
    <>
      {open && (
        <Paper
          data-draggable
          role="dialog"
          aria-label={translate('Nuvo assistant')}
          shadow="xl"
          radius="lg"
          withBorder
          data-testid="assistant-panel"
          style={{
            position: 'fixed',
            zIndex: 160,
            width: size.width,
            height: size.height,
            display: 'flex',
            flexDirection: 'column',
            overflow: 'hidden',
            ...(panelAt
              ? { left: panelAt.x, top: panelAt.y }
              : { right: 24, bottom: 24 + FAB_SIZE + 12, maxHeight: `calc(100vh - ${24 + FAB_SIZE + 24}px)` }),
          }}
        >
          <Group
            justify="space-between"
            wrap="nowrap"
            px="sm"
            py={8}
            style={{
              cursor: 'move',
              borderBottom: '1px solid var(--mantine-color-default-border)',
              touchAction: 'none',
              userSelect: 'none',
            }}
            {...panel.handlers}
            onDoubleClick={panel.reset}
          >
            <Stack gap={0} style={{ minWidth: 0 }}>
              <Group gap={6} wrap="nowrap">
                <Text fw={700}>Nuvo</Text>
                <span
                  role="img"
                  aria-label={offline ? translate('Offline') : translate('Online')}
                  title={offline ? translate('Offline') : translate('Online')}
                  data-testid="assistant-status"
                  style={{
                    width: 8,
                    height: 8,
                    borderRadius: 4,
                    background: offline ? 'var(--mantine-color-orange-5)' : 'var(--mantine-color-teal-5)',
                  }}
                />
              </Group>
              <Text size="xs" c="dimmed" lineClamp={1}>
                {context.patientName
                  ? translate('Consulting on {name}', { name: isolate(context.patientName) })
                  : translate('Agent · Schedule · Assess · Report')}
              </Text>
            </Stack>
            <ActionIcon variant="subtle" color="gray" data-no-drag onClick={() => setOpen(false)} aria-label={translate('Close')}>
              <IconX size={18} />
            </ActionIcon>
          </Group>
          <Conversation assistant={assistant} />
          <Composer assistant={assistant} autoFocusKey={open} />
        </Paper>
      )}
      <div
        data-draggable
        style={{
          position: 'fixed',
          zIndex: 161,
          touchAction: 'none',
          ...(fabAt ? { left: fabAt.x, top: fabAt.y } : { right: 24, bottom: 24 }),
        }}
      >
        <Tooltip label={translate('Ask Nuvo')} position="left" disabled={open}>
          <Indicator disabled={!assistant.unread} color="red" size={12} offset={6} processing>
            <ActionIcon
              size={FAB_SIZE}
              radius={FAB_SIZE}
              variant="filled"
              aria-label={open ? translate('Close Nuvo') : translate('Ask Nuvo')}
              aria-expanded={open}
              data-testid="assistant-launcher"
              style={{ boxShadow: 'var(--mantine-shadow-lg)' }}
              onKeyDown={(event) => {
                if (event.key === 'Enter' || event.key === ' ') {
                  event.preventDefault();
                  setOpen((o) => !o);
                }
              }}
              {...fab.handlers}
            >
              {open ? <IconX size={24} /> : <IconSparkles size={26} />}
            </ActionIcon>
          </Indicator>
        </Tooltip>
      </div>
    </>
  );
}
