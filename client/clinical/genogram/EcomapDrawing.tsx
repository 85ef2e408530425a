import { translate } from '../../core/i18n';
import { NoteBox } from './GenogramDrawing';
import type { EcomapConnection, EcomapMap, EcomapNode } from './types';
import { ECOMAP_CATEGORIES, ECOMAP_QUALITIES } from './vocab';

/** The ecomap's drawing: the client in the centre, systems around, lines by quality with resource flow. */

const CENTER = { rx: 85, ry: 43 };
const BOX = { w: 145, h: 66 };

function wrap(label: string, width = 18): string[] {
  const lines: string[] = [];
  let current = '';
  for (const word of label.split(/\s+/).filter(Boolean)) {
    if (!current) current = word;
    else if (current.length + word.length + 1 <= width) current += ` ${word}`;
    else {
      lines.push(current);
      current = word;
    }
  }
  if (current) lines.push(current);
  return lines
    .slice(0, 3)
    .map((line, i, all) => (i === 2 && all.length === 3 && lines.length > 3 ? `${line.slice(0, width - 1)}…` : line.slice(0, width + 2)));
}

/** Where a line from the centre meets the edge of a node's shape. */
function edgePoint(node: EcomapNode, toward: { x: number; y: number }) {
  const dx = toward.x - node.x;
  const dy = toward.y - node.y;
  const length = Math.hypot(dx, dy) || 1;
  if (node.kind === 'center') {
    const t = 1 / Math.sqrt((dx * dx) / (CENTER.rx * CENTER.rx) + (dy * dy) / (CENTER.ry * CENTER.ry));
    return { x: node.x + dx * t, y: node.y + dy * t };
  }
  const t = Math.min(BOX.w / 2 / Math.abs(dx || 1e-9), BOX.h / 2 / Math.abs(dy || 1e-9));
  return { x: node.x + (dx / length) * Math.min(length, t * length), y: node.y + (dy / length) * Math.min(length, t * length) };
}

function Arrow({ x, y, ux, uy, color }: { x: number; y: number; ux: number; uy: number; color: string }) {
  return (
    <path
      d={`M ${x} ${y} L ${x - ux * 13 - uy * 6} ${y - uy * 13 + ux * 6} L ${x - ux * 13 + uy * 6} ${y - uy * 13 - ux * 6} Z`}
      fill={color}
    />
  );
}

function Connection({
  connection,
  from,
  to,
  selected,
  onSelect,
}: {
  connection: EcomapConnection;
  from: EcomapNode;
  to: EcomapNode;
  selected: boolean;
  onSelect(id: string): void;
}) {
  const style: { color: string; dash?: string; width: number } = ECOMAP_QUALITIES[connection.quality] ?? { color: '#334155', width: 3 };
  const a = edgePoint(from, to);
  const b = edgePoint(to, from);
  const length = Math.hypot(b.x - a.x, b.y - a.y) || 1;
  const ux = (b.x - a.x) / length;
  const uy = (b.y - a.y) / length;
  const color = selected ? 'var(--mantine-primary-color-filled)' : style.color;
  const d = `M ${a.x} ${a.y} L ${b.x} ${b.y}`;
  return (
    <g data-connection={connection.id}>
      <path d={d} stroke={color} strokeWidth={style.width} strokeDasharray={style.dash} fill="none" />
      {(connection.flow === 'toward_client' || connection.flow === 'bidirectional') && (
        <Arrow x={a.x} y={a.y} ux={-ux} uy={-uy} color={color} />
      )}
      {(connection.flow === 'away_from_client' || connection.flow === 'bidirectional') && (
        <Arrow x={b.x} y={b.y} ux={ux} uy={uy} color={color} />
      )}
      {connection.label && (
        <text
          x={(a.x + b.x) / 2}
          y={(a.y + b.y) / 2 - 6}
          textAnchor="middle"
          fontSize={11}
          fill="#334155"
          paintOrder="stroke"
          stroke="#fff"
          strokeWidth={3}
        >
          {connection.label}
        </text>
      )}
      <path
        d={d}
        stroke="transparent"
        strokeWidth={14}
        fill="none"
        style={{ cursor: 'pointer' }}
        onPointerDown={(e) => (e.stopPropagation(), onSelect(connection.id))}
      />
    </g>
  );
}

function Node({ node, selected }: { node: EcomapNode; selected: boolean }) {
  const category = ECOMAP_CATEGORIES[node.category] ?? ECOMAP_CATEGORIES.other;
  const stroke = selected ? 'var(--mantine-primary-color-filled)' : (category?.stroke ?? '#475569');
  const lines = wrap(node.label || translate(category?.label ?? 'Other'));
  if (node.kind === 'center') {
    return (
      <g data-node={node.id} transform={`translate(${node.x} ${node.y})`} style={{ cursor: 'move' }}>
        <ellipse rx={CENTER.rx} ry={CENTER.ry} fill={category?.fill} stroke={stroke} strokeWidth={3} />
        {lines.map((line, i) => (
          <text key={i} y={(i - (lines.length - 1) / 2) * 16 + 5} textAnchor="middle" fontSize={14} fontWeight={700} fill="#1e1b4b">
            {line}
          </text>
        ))}
      </g>
    );
  }
  return (
    <g data-node={node.id} transform={`translate(${node.x - BOX.w / 2} ${node.y - BOX.h / 2})`} style={{ cursor: 'move' }}>
      <rect width={BOX.w} height={BOX.h} rx={12} fill={category?.fill} stroke={stroke} strokeWidth={2} />
      {lines.map((line, i) => (
        <text key={i} x={BOX.w / 2} y={18 + i * 14} textAnchor="middle" fontSize={12} fontWeight={600} fill="#0f172a">
          {line}
        </text>
      ))}
      <text x={BOX.w / 2} y={BOX.h - 7} textAnchor="middle" fontSize={10} fill="#475569">
        {translate(category?.label ?? 'Other')}
      </text>
    </g>
  );
}

export function EcomapDrawing({ map, selected, onSelect }: { map: EcomapMap; selected: string | null; onSelect(id: string): void }) {
  const byId = new Map(map.nodes.map((n) => [n.id, n]));
  return (
    <>
      {map.connections.map((c) => {
        const from = byId.get(c.from);
        const to = byId.get(c.to);
        return from && to ? (
          <Connection key={c.id} connection={c} from={from} to={to} selected={c.id === selected} onSelect={onSelect} />
        ) : null;
      })}
      {map.annotations.map((note) => (
        <NoteBox key={note.id} note={note} selected={note.id === selected} />
      ))}
      {map.nodes.map((node) => (
        <Node key={node.id} node={node} selected={node.id === selected} />
      ))}
    </>
  );
}
