import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { systemPosition, wrapNote, noteHeight } from './edits.logic';
import { CoupleBranch } from './lines';
import { readGenogramMap } from './map.logic';
import { familyStructure } from './structure.logic';
import { fillOf, shadingOf } from './symbols';

describe('condition shading of a symbol', () => {
  it.each([
    [['depression', 'alcohol-use'], { left: true, lower: 'fill', recovery: false }],
    [['suspected-substance'], { left: false, lower: 'hatch', recovery: false }],
    [['gambling', 'suspected-substance'], { left: false, lower: 'fill', recovery: false }],
    [['recovery-substance'], { left: false, lower: null, recovery: true }],
    [['protective', 'identified-client'], { left: false, lower: null, recovery: false }],
  ])('%j shades %j', (tags, shading) => {
    expect(shadingOf(tags)).toEqual(shading);
  });

  it.each([
    [['identified-client', 'depression'], '#ede9fe'],
    [['identified-client'], '#fef3c7'],
    [[], '#ffffff'],
  ])('%j fills with %s', (tags, fill) => {
    expect(fillOf(readGenogramMap({ people: [{ id: 'p', tags }] }).people[0]!)).toBe(fill);
  });
});

describe('a couple bar', () => {
  const drawn = (status: string, endDate?: string) => {
    const map = readGenogramMap({
      people: [
        { id: 'a', x: 100, y: 100, gender: 'male' },
        { id: 'b', x: 300, y: 100, gender: 'female' },
      ],
      relationships: [{ id: 'c', from: 'a', to: 'b', type: 'former_partner', status, marriageDate: '1990', endDate }],
    });
    const branch = familyStructure(map).branches[0]!;
    const { container } = render(
      <svg>
        <CoupleBranch branch={branch} hit={{ id: 'c', selected: false, onSelect: () => undefined }} />
      </svg>,
    );
    return { slashes: container.querySelectorAll('path[stroke="#dc2626"]').length, text: container.textContent };
  };

  it.each([
    ['divorced', '2001', 2, 'm. 1990  d. 2001'],
    ['separated', '2001', 1, 'm. 1990  s. 2001'],
    ['remarried', undefined, 2, 'm. 1990'],
    ['married', undefined, 0, 'm. 1990'],
  ])('%s (ended %s) shows %i slashes and "%s"', (status, end, slashes, text) => {
    expect(drawn(status, end)).toEqual({ slashes, text });
  });
});

describe('placing and sizing', () => {
  it('puts the seventh system at 318° around the centre', () => {
    const angle = (318 * Math.PI) / 180;
    expect(systemPosition(6)).toEqual({ x: Math.round(600 + 280 * Math.cos(angle)), y: Math.round(380 + 220 * Math.sin(angle)) });
  });

  it("wraps a note at its width's column count, cutting a word longer than a line", () => {
    const lines = wrapNote(`Short words here and ${'x'.repeat(45)}`, 220);
    expect(lines.every((line) => line.length <= 26)).toBe(true);
    expect(lines).toContain('x'.repeat(26));
    expect(noteHeight(lines.length)).toBe(Math.max(64, lines.length * 18 + 28));
  });
});
