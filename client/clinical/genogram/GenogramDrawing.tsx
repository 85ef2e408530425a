import { translate } from '../../core/i18n';
import { noteHeight, wrapNote } from './edits.logic';
import { CoupleBranch, EmotionalLine, SiblingBracket, SingleLink } from './lines';
import { familyStructure } from './structure.logic';
import { PersonSymbol } from './symbols';
import type { Annotation, GenogramMap, Household } from './types';

/** The family map's drawing inside the canvas: households, notes, structure and emotional lines, people. */

export function NoteBox({ note, selected }: { note: Annotation; selected: boolean }) {
  const lines = wrapNote(note.text, note.width);
  return (
    <g transform={`translate(${note.x} ${note.y})`} data-annotation={note.id} style={{ cursor: 'move' }}>
      <rect
        width={note.width}
        height={noteHeight(lines.length)}
        rx={8}
        fill="#fffbeb"
        stroke={selected ? 'var(--mantine-primary-color-filled)' : '#f59e0b'}
        strokeWidth={1.5}
      />
      {lines.map((line, i) => (
        <text key={i} x={14} y={24 + i * 18} fontSize={12} fill="#422006">
          {line}
        </text>
      ))}
    </g>
  );
}

function HouseholdBox({ household, selected }: { household: Household; selected: boolean }) {
  return (
    <g data-household={household.id} style={{ cursor: 'move' }}>
      <rect
        x={household.x}
        y={household.y}
        width={household.width}
        height={household.height}
        rx={24}
        fill="none"
        stroke={selected ? 'var(--mantine-primary-color-filled)' : '#64748b'}
        strokeWidth={1.8}
        strokeDasharray="8 6"
      />
      <text x={household.x + 14} y={household.y + 20} fontSize={12} fill="#475569">
        {household.label}
      </text>
      {selected && (
        <rect
          data-selection
          data-resize={household.id}
          x={household.x + household.width - 8}
          y={household.y + household.height - 8}
          width={14}
          height={14}
          fill="var(--mantine-primary-color-filled)"
          style={{ cursor: 'nwse-resize' }}
        />
      )}
    </g>
  );
}

export function GenogramDrawing({ map, selected, onSelect }: { map: GenogramMap; selected: string | null; onSelect(id: string): void }) {
  const structure = familyStructure(map);
  const hit = (id: string) => ({ id, selected: id === selected, onSelect });
  const label = { unnamed: translate('Unnamed'), adopted: translate('adopted'), foster: translate('foster') };
  return (
    <>
      {map.households.map((h) => (
        <HouseholdBox key={h.id} household={h} selected={h.id === selected} />
      ))}
      {structure.branches.map((branch) => (
        <CoupleBranch key={branch.couple.id} branch={branch} hit={hit(branch.couple.id)} />
      ))}
      {structure.singles.map(({ link, parent, child }) => (
        <SingleLink key={link.id} parent={parent} child={child} hit={hit(link.id)} />
      ))}
      {structure.siblings.map(({ link, a, b }) => (
        <SiblingBracket key={link.id} a={a} b={b} label={link.label} hit={hit(link.id)} />
      ))}
      {structure.others.map(({ link, a, b }) => (
        <EmotionalLine key={link.id} link={link} a={a} b={b} hit={hit(link.id)} />
      ))}
      {map.annotations.map((note) => (
        <NoteBox key={note.id} note={note} selected={note.id === selected} />
      ))}
      {map.people.map((person) => (
        <PersonSymbol key={person.id} person={person} selected={person.id === selected} label={label} />
      ))}
    </>
  );
}
