import { phrase } from '../../../core/i18n';

/** Common US payers, ending with the two answers that are not a plan. */
export const COMMON_PAYERS = [
  'Aetna',
  'Anthem Blue Cross',
  'Blue Cross Blue Shield',
  'Cigna',
  'Humana',
  'Kaiser Permanente',
  'Medicaid',
  'Medicare',
  'Optum',
  'UnitedHealthcare',
  'Self-pay',
  "I don't know yet",
];

const payerKey = (name: string) => name.toLowerCase().replace(/[^a-z0-9]/g, '');

/** The profile's plans first, then the common list, each name once however it is spelled. */
export function payerSuggestions(accepted: string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const name of [...accepted, ...COMMON_PAYERS]) {
    const key = payerKey(name);
    if (!key || seen.has(key)) continue;
    seen.add(key);
    out.push(name.trim());
  }
  return out;
}

/** Whether typed text should ask the service's payer search: two characters, and not an answer that is no plan. */
export function searchesPayers(text: string): boolean {
  const key = payerKey(text);
  return key.length >= 2 && !key.startsWith('selfpay') && !key.startsWith('idontknow');
}

export const BOOKING_STEPS = [
  phrase('Basic information'),
  phrase("What's going on"),
  phrase('Safety'),
  phrase('Schedule'),
  phrase('Insurance'),
  phrase('Goals and preferences'),
];

export const CHOICES: Record<string, [string, string][]> = {
  main_concern: [
    ['anxiety', phrase('Anxiety')],
    ['trauma', phrase('Trauma')],
    ['depression', phrase('Depression')],
    ['relationship_stress', phrase('Relationship stress')],
    ['life_transition', phrase('A life transition')],
    ['something_else', phrase('Something else')],
  ],
  timeline: [
    ['under_1_month', phrase('Less than a month')],
    ['1_to_6_months', phrase('1 to 6 months')],
    ['6_to_12_months', phrase('6 to 12 months')],
    ['over_1_year', phrase('Over a year')],
    ['comes_and_goes', phrase('It comes and goes')],
  ],
  safety_concern: [
    ['none', phrase('No safety concerns')],
    ['self', phrase('I have thoughts of hurting myself')],
    ['someone_else', phrase('I have thoughts of hurting someone else')],
    ['currently_unsafe', phrase('I am not safe right now')],
  ],
  safety_urgency: [
    ['routine', phrase('Routine')],
    ['soon', phrase('Soon')],
    ['very_urgent', phrase('Very urgent')],
    ['immediate_help', phrase('I need help right now')],
  ],
  modality: [
    ['telehealth', phrase('Video')],
    ['in_person', phrase('In person')],
    ['either', phrase('Either')],
  ],
  urgency: [
    ['this_week', phrase('This week')],
    ['next_few_weeks', phrase('In the next few weeks')],
    ['this_month', phrase('This month')],
    ['flexible', phrase("I'm flexible")],
  ],
  payment: [
    ['insurance', phrase('Insurance')],
    ['self_pay', phrase('Self-pay')],
    ['not_sure', phrase('Not sure')],
  ],
};

export const TOPICS = [phrase('Anxiety'), phrase('Trauma'), phrase('Stress'), phrase('Relationships'), phrase('Grief'), phrase('Work or school')];

/** Whether an answer means the person may not be safe now: the page shows crisis lines at once. */
export const needsHelpNow = (answers: Record<string, unknown>) =>
  answers.safety_concern === 'currently_unsafe' || answers.safety_urgency === 'immediate_help';
