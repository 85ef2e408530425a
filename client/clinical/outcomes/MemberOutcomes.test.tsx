import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { AppProviders } from '../../core/AppProviders';
import { createQueryClient } from '../../core/lib/queryClient';
import { MemberInstrumentSections, MemberOutcomes } from './MemberOutcomes';

const measure = (count: number, current: number, trend: 'IMPROVING' | 'WORSENING' | 'STABLE', severity: string) => ({
  count,
  baseline: current,
  current,
  severity,
  color: '#10B981',
  trend,
  timeline: Array.from({ length: count }, (_, i) => ({ date: `2026-10-0${i + 1}`, score: current })),
});

const BY_MEMBER = {
  Sarah: { ras: measure(5, 27, 'IMPROVING', 'Satisfied'), 'das-4': measure(3, 16, 'IMPROVING', 'Not distressed') },
  Alex: { ras: measure(1, 21, 'STABLE', 'Somewhat satisfied') },
};

function show() {
  render(
    <AppProviders queryClient={createQueryClient()}>
      <MemberOutcomes byMember={BY_MEMBER} charts={false} />
    </AppProviders>,
  );
  return screen.getByTestId('member-outcomes');
}

describe('member measures of a couple', () => {
  it('shows each member where they stand, with no trend from a single score and no score where none was given', () => {
    show();
    const ras = screen.getByTestId('member-instrument-ras');
    expect(ras).toHaveTextContent('RAS, Relationship Satisfaction');
    expect(ras).toHaveTextContent('SarahImproving27Satisfied');
    expect(ras).toHaveTextContent('Alex21Somewhat satisfied');
    expect(screen.getByTestId('member-instrument-das-4')).toHaveTextContent('AlexNot assessed');
  });

  it('toggles a member on click, isolates on double click, and shows all again', () => {
    const panel = show();
    const chip = (name: string) => within(panel).getByRole('checkbox', { name });
    fireEvent.click(chip('Alex'));
    expect(screen.getByTestId('member-instrument-ras')).not.toHaveTextContent('Alex');
    fireEvent.click(chip('Alex'));
    fireEvent.doubleClick(chip('Sarah'));
    expect(screen.getByTestId('member-instrument-ras')).not.toHaveTextContent('Alex');
    fireEvent.click(within(panel).getByRole('button', { name: 'show all' }));
    expect(screen.getByTestId('member-instrument-ras')).toHaveTextContent('Alex');
  });

  it('offers measure chips when two instruments have scores, and hides an instrument', () => {
    const panel = show();
    fireEvent.doubleClick(within(panel).getByRole('checkbox', { name: 'RAS' }));
    expect(screen.queryByTestId('member-instrument-das-4')).toBeNull();
    expect(screen.getByTestId('member-instrument-ras')).toBeInTheDocument();
  });
});

describe('member sections on client progress', () => {
  it('gives each couple or family instrument its own section, one column per member', () => {
    const family = { ...BY_MEMBER, Jo: { 'score-15': measure(4, 30, 'WORSENING', 'Some difficulty') } };
    render(
      <AppProviders queryClient={createQueryClient()}>
        <MemberInstrumentSections byMember={family} />
      </AppProviders>,
    );
    const titles = ['ras', 'das-4', 'score-15'].map((id) => within(screen.getByTestId(`member-section-${id}`)).getAllByText(/, /)[0]);
    expect(titles.map((title) => title?.textContent)).toEqual([
      'RAS, Relationship Satisfaction',
      'DAS-4, Dyadic Adjustment',
      'SCORE-15, Family Functioning',
    ]);
    const columns = within(screen.getByTestId('member-section-score-15')).getAllByTestId('member-column');
    expect(columns.map((column) => column.textContent)).toEqual([
      'SarahNot assessed',
      'AlexNot assessed',
      'JoWorsening30Some difficultyBaseline → current: 30 → 30 · 4 assessments',
    ]);
  });
});
