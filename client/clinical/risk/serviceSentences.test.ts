import { afterEach, describe, expect, it } from 'vitest';
import './serviceSentences';
import { changeLanguage } from '../../core/i18n';
import { translateServiceText } from '../../core/i18n/serviceText';

describe("why a client is on the acuity board, in the reader's language", () => {
  afterEach(() => changeLanguage('en'));

  it.each([
    ['a fixed sentence', 'High risk calls for a weekly review.', 'El riesgo alto requiere una revisión semanal.'],
    ['a value that is a word we know', 'PHQ-9 item 9: nearly every day.', 'PHQ-9, ítem 9: casi todos los días.'],
    ['the more particular of two sentences that both match', 'C-SSRS: moderate risk', 'C-SSRS: riesgo moderado'],
    [
      'a list of known words',
      'Signed note mentions suicidal ideation, self-harm.',
      'La nota firmada menciona: ideación suicida, autolesión.',
    ],
    ['a value we do not know stays as written', 'C-SSRS: Passive thoughts, recent.', 'C-SSRS: Passive thoughts, recent.'],
    ['a severity the instrument names', 'ASQ: Positive screen.', 'ASQ: Tamizaje positivo.'],
    ['a date the service wrote stays as written', 'Recorded from SAFE-T (Dec 11, 2026).', 'Registrado a partir del SAFE-T (Dec 11, 2026).'],
  ])('%s', async (_label, english, spanish) => {
    expect(translateServiceText(english)).toBe(english);
    await changeLanguage('es');
    expect(translateServiceText(english)).toBe(spanish);
  });
});
