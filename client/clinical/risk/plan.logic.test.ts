import { describe, expect, it } from 'vitest';
import { contactRolesFor, planPdfBlocks, planSections } from './plan.logic';

describe('safety plan read view', () => {
  const content = {
    client_name: 'Ana',
    thoughts: '  ',
    feelings: { sad: true, hopeless: true, angry: false },
    contacts: { family1: { name: '', phone: '555-0100' }, friend1: { name: 'Luz', phone: '' } },
    caretaker_supports: 'Check in every evening',
  };

  it('lists only filled fields, contacts by name else role, in the plan language', () => {
    const en = planSections(content, false, 'en');
    expect(en.map((s) => s.heading)).toEqual(['Safety Plan', 'Personal warning signs', 'Support & contacts']);
    expect(en[1]?.rows).toEqual([{ label: 'I feel... (check all that apply)', value: 'Sad, Hopeless' }]);
    expect(en[2]?.rows.map((r) => r.value)).toEqual(['Family member · 555-0100', 'Luz']);
    const es = planSections(content, false, 'es');
    expect(es[1]?.rows[0]?.value).toBe('Triste, Desesperanzado');
  });

  it('shows the caretaker plan only for a minor', () => {
    expect(planSections(content, true, 'en').at(-1)?.heading).toBe('Caretaker plan (minor)');
    expect(planSections(content, false, 'en').some((s) => s.heading.startsWith('Caretaker'))).toBe(false);
  });

  it('puts the crisis lines first in the printout and the agreement last', () => {
    const blocks = planPdfBlocks({}, false, 'es', '988');
    expect(blocks[0]).toEqual({ heading: 'Líneas de crisis (siempre disponibles)', text: '988' });
    expect(blocks.at(-1)?.heading).toBe('Acuerdo del plan de seguridad');
    const means = planPdfBlocks({ means_to_secure: { firearms: true } }, false, 'en', '').find((b) => b.heading === 'A safe environment');
    expect(means?.text).toBe('To stay safe, I will remove or lock up: Firearms and ammunition');
  });
});

describe('who a plan asks for', () => {
  const offersSchool = (isMinor: boolean, contacts?: Record<string, { name?: string; phone?: string }>) =>
    contactRolesFor(isMinor, contacts).some(([key]) => key === 'school_staff');
  it.each([
    ['a young person', true, undefined, true],
    ['an adult', false, undefined, false],
    ['an adult with a blank school entry', false, { school_staff: { name: '  ' } }, false],
    ['an adult whose plan already names school staff', false, { school_staff: { name: 'Ms. Park' } }, true],
  ])('%s', (_who, isMinor, contacts, expected) => {
    expect(offersSchool(isMinor, contacts)).toBe(expected);
    expect(contactRolesFor(isMinor, contacts).some(([key]) => key === 'counselor')).toBe(true);
  });
});
