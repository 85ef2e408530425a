import { screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../i18n';
import { withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { type CurrentRisk, riskLook, riskProvenance } from './currentRisk';
import { RiskChip } from './RiskChip';

withCleanPlatform();

const risk = (level: CurrentRisk['level'], kind = 'phq9_item9'): CurrentRisk => ({
  level,
  source: level ? { kind, level, at: '2026-03-03T17:00:00.000Z', detail: '', source_id: 1 } : null,
  reviewed_at: null,
  signals: [],
});

describe('the one risk word and colour', () => {
  it.each<[string, Parameters<typeof riskLook>[0], string, string]>([
    ['high', risk('high'), 'High', '#EF4444'],
    ['moderate', risk('moderate'), 'Moderate', '#F97316'],
    ['low', risk('low'), 'Low', '#F59E0B'],
    ['a bare level', 'moderate', 'Moderate', '#F97316'],
    ['nothing on file', risk(null), 'Not assessed', 'gray'],
    ['no answer yet', undefined, 'Not assessed', 'gray'],
    ['a word we do not know', 'none', 'Not assessed', 'gray'],
    ['an old screening word', 'elevated', 'Not assessed', 'gray'],
  ])('%s reads %s', (_name, given, label, color) => {
    expect(riskLook(given)).toMatchObject({ label, color });
  });

  it('names the signal and the day it stands on, and nothing when unknown', () => {
    expect(riskProvenance(risk('high', 'cssrs'))).toMatch(/^C-SSRS · Mar 3, 2026$/);
    expect(riskProvenance(risk(null))).toBe('');
  });

  describe('in the interface language', () => {
    afterEach(() => changeLanguage('en'));
    it.each([
      ['es', 'Alto', 'No evaluado'],
      ['fr', 'Élevé', 'Non évalué'],
    ] as const)('%s', async (language, high, unknown) => {
      await changeLanguage(language);
      expect(riskLook('high').label).toBe(high);
      expect(riskLook(null).label).toBe(unknown);
    });
  });

  it('renders the chip with its level for every page alike', () => {
    renderInSessions(
      <>
        <RiskChip risk={risk('high')} withLabel />
        <RiskChip risk={null} />
      </>,
    );
    const chips = screen.getAllByTestId('current-risk');
    expect(chips.map((chip) => [chip.dataset.level, chip.textContent])).toEqual([
      ['high', 'RiskHigh'],
      ['unknown', 'Not assessed'],
    ]);
  });
});
