import { describe, expect, it } from 'vitest';
import { formatProfile, nextStage, stageAfter } from './onboarding.logic';

describe('the first interview', () => {
  it.each([
    [[], 'identity'],
    [[{ stage: 'identity' }], 'clinical_style'],
    [[{ stage: 'identity' }, { stage: 'clinical_style' }, { stage: 'workflow' }, { stage: 'assistant_style' }], 'assistant_style'],
  ])('after %j asks %s', (answered, stage) => {
    expect(nextStage(answered).stage).toBe(stage);
  });

  it('ends after the last stage', () => {
    expect(stageAfter('workflow')?.stage).toBe('assistant_style');
    expect(stageAfter('assistant_style')).toBeNull();
  });

  it('formats the answers as numbered steps with rules between them', () => {
    expect(
      formatProfile([
        { stage: 'identity', title: 'First, how should I know you?', response: 'Lee' },
        { stage: 'workflow', response: 'DAP' },
        { response: 'x' },
      ]),
    ).toBe('Step 1: First, how should I know you?\nLee\n\n---\n\nStep 2: workflow\nDAP\n\n---\n\nStep 3: Question 3\nx');
  });
});
