import { describe, expect, it } from 'vitest';
import { chooseLevel, LEVEL_ADDONS, membersFor, toggleAddon, type IntakeDepth } from './intake.logic';

const standard: IntakeDepth = { intakeLevel: 'standard', intakeAddons: [...LEVEL_ADDONS.standard] };

describe('intake depth', () => {
  it.each([
    ['quick', []],
    ['standard', ['symptoms', 'risk', 'systems', 'mse']],
    ['comprehensive', LEVEL_ADDONS.comprehensive],
  ] as const)('level %s sets its add-ons', (level, addons) => {
    expect(chooseLevel(standard, level)).toEqual({ intakeLevel: level, intakeAddons: addons });
  });

  it.each([
    ['adding youth', standard, 'youth', ['symptoms', 'risk', 'systems', 'mse', 'youth']],
    ['removing risk', standard, 'risk', ['symptoms', 'systems', 'mse']],
    // Ticking back to exactly a level's set is still a hand-made choice.
    ['restoring the quick set', { intakeLevel: 'custom', intakeAddons: ['mse'] }, 'mse', []],
  ] as const)('%s by hand makes the level custom', (_name, from, addon, addons) => {
    expect(toggleAddon(from as IntakeDepth, addon)).toEqual({ intakeLevel: 'custom', intakeAddons: addons });
  });

  it('choosing custom keeps the add-ons as they are', () => {
    expect(chooseLevel(standard, 'custom')).toEqual({ intakeLevel: 'custom', intakeAddons: standard.intakeAddons });
  });
});

describe('default speaker names', () => {
  it.each([
    ['individual', [], []],
    ['couple', [], ['Partner A', 'Partner B']],
    ['family', ['Partner A', 'Partner B'], ['Parent / caregiver', 'Parent / stepparent', 'Child / adolescent']],
    ['group', ['Parent / caregiver'], []],
    ['couple', ['Maya', 'Jon'], ['Maya', 'Jon']],
  ] as const)('%s from %j gives %j', (caseType, current, members) => {
    expect(membersFor(caseType, current)).toEqual(members);
  });
});
