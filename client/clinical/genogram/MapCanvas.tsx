import { ActionIcon, Group } from '@mantine/core';
import { IconZoomIn, IconZoomOut, IconZoomReset } from '@tabler/icons-react';
import { useRef, useState, type ReactNode, type PointerEvent as ReactPointerEvent, type Ref } from 'react';
import { translate } from '../../core/i18n';
import { CANVAS_HEIGHT, CANVAS_WIDTH, GRID, type Viewport } from './types';

/**
 * The shared vector canvas of the family map and the ecomap: 1200 × 760 units on a 38-unit grid,
 * items selected and dragged with the pointer (positions snap to whole units), the background
 * dragged to pan, the wheel or the buttons to zoom. Read-only, only panning and zooming remain.
 */

export interface DragTarget {
  id: string;
  x: number;
  y: number;
}

interface Props {
  svgRef: Ref<SVGSVGElement>;
  viewport: Viewport;
  onViewport(viewport: Viewport): void;
  readOnly: boolean;
  /** The item under the pointer when a drag starts, with its current position; null to pan. */
  pick(target: EventTarget): DragTarget | null;
  onSelect(id: string | null): void;
  onMove(id: string, x: number, y: number): void;
  onMoveEnd(): void;
  title: string;
  children: ReactNode;
}

const clampScale = (scale: number) => Math.min(3, Math.max(0.4, scale));

export function MapCanvas({ svgRef, viewport, onViewport, readOnly, pick, onSelect, onMove, onMoveEnd, title, children }: Props) {
  const drag = useRef<{
    kind: 'item' | 'pan';
    id?: string;
    startX: number;
    startY: number;
    originX: number;
    originY: number;
    moved: boolean;
  } | null>(null);
  const box = useRef<SVGSVGElement | null>(null);
  const [panning, setPanning] = useState(false);

  const unitsPerPixel = () => {
    const rect = box.current?.getBoundingClientRect();
    return rect && rect.width > 0 ? CANVAS_WIDTH / viewport.scale / rect.width : 1 / viewport.scale;
  };

  const down = (event: ReactPointerEvent<SVGSVGElement>) => {
    const target = readOnly ? null : pick(event.target);
    if (target) onSelect(target.id);
    else if (!readOnly) onSelect(null);
    drag.current = target
      ? { kind: 'item', id: target.id, startX: event.clientX, startY: event.clientY, originX: target.x, originY: target.y, moved: false }
      : { kind: 'pan', startX: event.clientX, startY: event.clientY, originX: viewport.x, originY: viewport.y, moved: false };
    setPanning(!target);
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
  };

  const move = (event: ReactPointerEvent<SVGSVGElement>) => {
    const current = drag.current;
    if (!current) return;
    const k = unitsPerPixel();
    const dx = (event.clientX - current.startX) * k;
    const dy = (event.clientY - current.startY) * k;
    if (Math.abs(dx) + Math.abs(dy) > 0.5) current.moved = true;
    if (current.kind === 'item' && current.id) onMove(current.id, Math.round(current.originX + dx), Math.round(current.originY + dy));
    else onViewport({ ...viewport, x: Math.round(current.originX - dx), y: Math.round(current.originY - dy) });
  };

  const up = () => {
    if (drag.current?.kind === 'item' && drag.current.moved) onMoveEnd();
    drag.current = null;
    setPanning(false);
  };

  const zoom = (factor: number) => onViewport({ ...viewport, scale: clampScale(viewport.scale * factor) });
  const width = CANVAS_WIDTH / viewport.scale;
  const height = CANVAS_HEIGHT / viewport.scale;
  const setRefs = (node: SVGSVGElement | null) => {
    box.current = node;
    if (typeof svgRef === 'function') svgRef(node);
    else if (svgRef) (svgRef as { current: SVGSVGElement | null }).current = node;
  };

  return (
    <div style={{ position: 'relative' }}>
      <svg
        ref={setRefs}
        xmlns="http://www.w3.org/2000/svg"
        viewBox={`${viewport.x} ${viewport.y} ${width} ${height}`}
        width="100%"
        role="img"
        aria-label={title}
        style={{
          display: 'block',
          aspectRatio: `${CANVAS_WIDTH} / ${CANVAS_HEIGHT}`,
          background: '#fff',
          touchAction: 'none',
          cursor: panning ? 'grabbing' : 'default',
          userSelect: 'none',
        }}
        onPointerDown={down}
        onPointerMove={move}
        onPointerUp={up}
        onPointerCancel={up}
        onWheel={(event) => zoom(event.deltaY < 0 ? 1.1 : 1 / 1.1)}
        fontFamily="Inter, 'DejaVu Sans', Arial, sans-serif"
      >
        <defs>
          <pattern id="map-grid" width={GRID} height={GRID} patternUnits="userSpaceOnUse">
            <path d={`M ${GRID} 0 L 0 0 0 ${GRID}`} fill="none" stroke="#eef0f4" strokeWidth={1} />
          </pattern>
        </defs>
        <rect data-background x={-4000} y={-4000} width={9200} height={8760} fill="url(#map-grid)" />
        {children}
      </svg>
      <Group gap={4} style={{ position: 'absolute', right: 8, bottom: 8 }}>
        <ActionIcon variant="default" aria-label={translate('Zoom in')} onClick={() => zoom(1.2)}>
          <IconZoomIn size={16} />
        </ActionIcon>
        <ActionIcon variant="default" aria-label={translate('Zoom out')} onClick={() => zoom(1 / 1.2)}>
          <IconZoomOut size={16} />
        </ActionIcon>
        <ActionIcon variant="default" aria-label={translate('Reset view')} onClick={() => onViewport({ x: 0, y: 0, scale: 1 })}>
          <IconZoomReset size={16} />
        </ActionIcon>
      </Group>
    </div>
  );
}

/** The nearest ancestor of the pointer's target that carries the attribute, and its value. */
export function closestWith(target: EventTarget, attribute: string): string | null {
  let node = target as Element | null;
  while (node && node.nodeName !== 'svg') {
    const value = node.getAttribute?.(attribute);
    if (value) return value;
    node = node.parentElement;
  }
  return null;
}
