import { phrase, translate } from '../../core/i18n';

/** The eleven screen questions in their published order; the first three are the high-danger ones. */
export const DANGER_QUESTIONS: readonly string[] = [
  phrase('Has he/she ever used a weapon against you or threatened you with a weapon?'),
  phrase('Has he/she threatened to kill you or your children?'),
  phrase('Do you think he/she might try to kill you?'),
  phrase('Does he/she have a gun or can he/she get one easily?'),
  phrase('Has he/she ever tried to choke you?'),
  phrase('Is he/she violently or constantly jealous or does he/she control most of your daily activities?'),
  phrase('Have you left him/her or separated after living together or being married?'),
  phrase('Is he/she unemployed?'),
  phrase('Has he/she ever tried to kill himself/herself?'),
  phrase('Do you have a child that he/she knows is not his/hers?'),
  phrase('Does he/she follow or spy on you or leave threatening messages?'),
];

/** An answer: 1 Yes, 0 No, null "Unsure / not answered"; undefined until the person chooses. */
export type DangerAnswer = 0 | 1 | null | undefined;

export function remainingLine(answers: readonly DangerAnswer[]): string {
  const remaining = answers.filter((answer) => answer === undefined).length;
  if (remaining === 0) return translate('All questions answered, ready to submit.');
  return remaining === 1 ? translate('{n} question remaining.', { n: remaining }) : translate('{n} questions remaining.', { n: remaining });
}

/** Every question has a choice, "Unsure / not answered" included. */
export const readyToSubmit = (answers: readonly DangerAnswer[]): answers is (0 | 1 | null)[] =>
  answers.length === DANGER_QUESTIONS.length && answers.every((answer) => answer !== undefined);
