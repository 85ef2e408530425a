import { afterEach, describe, expect, it } from 'vitest';
import '../home/serviceSentences';
import { changeLanguage } from './index';
import { translateServiceText } from './serviceText';

describe('sentences the service writes', () => {
  afterEach(() => changeLanguage('en'));

  it.each([
    [
      'several sentences, each on its own',
      'Sent an assessment link to 3 clients more than 30 days past their last one. Skipped 1 client: 1 no longer active.',
      'Se envió un enlace de evaluación a 3 clientes con más de 30 días desde la última. Se omitieron 1 cliente: 1 ya no activos.',
    ],
    ['a sentence nobody registered', 'Something new the service says.', 'Something new the service says.'],
    ['a name', 'Theo Grant', 'Theo Grant'],
    ['nothing', '', ''],
  ])('%s', async (_label, english, spanish) => {
    expect(translateServiceText(english)).toBe(english);
    await changeLanguage('es');
    expect(translateServiceText(english)).toBe(spanish);
  });
});
