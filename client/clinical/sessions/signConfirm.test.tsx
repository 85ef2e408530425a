import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useDialogs } from '../../core/lib/dialogs';
import { withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { graveFindings, signConfirmOptions } from './signConfirm';
import type { RiskHit } from './types';

withCleanPlatform();

const hit = (id: string, label: string, snippet: string): RiskHit => ({ id, label, nudge: '', snippet });
const SUICIDAL = hit('suicidal_ideation', 'Suicidal ideation', 'reports passive suicidal thoughts most evenings');
const HOMICIDAL = hit('harm_to_others', 'Harm to others', 'said he could kill him');
const HOPELESS = hit('hopelessness', 'Hopelessness', 'feels hopeless');

describe('signing a note asks first', () => {
  it.each<[string, RiskHit[], string[]]>([
    ['no findings', [], []],
    ['only a prompt-level cue', [HOPELESS], []],
    ['suicidal content', [SUICIDAL, HOPELESS], ['suicidal_ideation']],
    ['homicidal content', [HOMICIDAL], ['harm_to_others']],
  ])('%s: the findings shown are %j', (_name, risks, shown) => {
    expect(graveFindings(risks).map((risk) => risk.id)).toEqual(shown);
    expect(Boolean(signConfirmOptions(1, risks).danger)).toBe(shown.length > 0);
  });

  it('uses one dialog for a single note and a batch, and a batch keeps its own title', () => {
    const single = signConfirmOptions(1);
    const batch = signConfirmOptions(3, [], 'Sign selected (3)');
    expect(single).toMatchObject({ title: 'Sign & Lock', confirmLabel: 'Sign & Lock' });
    expect(batch).toMatchObject({ title: 'Sign selected (3)', confirmLabel: 'Sign & Lock' });
    expect(String(batch.message)).toContain('Sign and lock 3 note(s)?');
  });

  it('shows the finding and its words in the dialog, and a cancel signs nothing', async () => {
    const answers: boolean[] = [];
    function Harness() {
      const { confirm, dialogs } = useDialogs();
      return (
        <>
          <button type="button" onClick={() => void confirm(signConfirmOptions(1, [SUICIDAL])).then((ok) => answers.push(ok))}>
            Sign
          </button>
          {dialogs}
        </>
      );
    }
    renderInSessions(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign' }));
    const finding = await screen.findByTestId('sign-risk-finding');
    expect(finding).toHaveTextContent('Suicidal ideation');
    expect(finding).toHaveTextContent('reports passive suicidal thoughts most evenings');
    expect(screen.getByRole('dialog', { name: 'This note mentions risk' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await screen.findByRole('button', { name: 'Sign' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(answers).toEqual([false]);
  });
});
