import type { Fields } from '../http.js';
import { addDays, DEFAULT_ZONE, todayIn } from '../shared/clinicianDay.js';

// Each demo clinician draws their own clients from these pools with a generator seeded by their
// account, so caseloads differ from one another yet stay the same from one start to the next.
const FIRST = [
  'Maya',
  'Jordan',
  'Elena',
  'Marcus',
  'Priya',
  'Noah',
  'Aisha',
  'Daniel',
  'Sofia',
  'Kenji',
  'Grace',
  'Luis',
  'Hannah',
  'Tariq',
  'Olivia',
  'Ben',
  'Chloe',
  'Andre',
  'Zoe',
  'Ravi',
  'Leah',
  'Mateo',
  'Iris',
  'Caleb',
  'Nadia',
  'Owen',
  'Yara',
  'Felix',
  'Amara',
  'Theo',
  'Ingrid',
  'Jamal',
  'Mei',
  'Diego',
  'Farah',
  'Tomas',
  'Keisha',
  'Arjun',
  'Lena',
  'Malik',
  'Rosalind',
  'Sven',
  'Adaeze',
  'Wes',
  'Camila',
  'Hiro',
  'Bianca',
  'Emeka',
  'Noor',
  'Callum',
];
const LAST = [
  'Brooks',
  'Kim',
  'Alvarez',
  'Washington',
  'Shah',
  'Fischer',
  'Okafor',
  'Levin',
  'Rossi',
  'Tanaka',
  'Murphy',
  'Herrera',
  'Cohen',
  'Aziz',
  'Bennett',
  'Novak',
  'Dubois',
  'Carter',
  'Lindqvist',
  'Iyer',
  'Friedman',
  'Silva',
  'Moreau',
  'Grant',
  'Haddad',
  'Price',
  'Mansour',
  'Weber',
  'Nakamura',
  'Osei',
  'Petrov',
  'Quintero',
  'Reyes',
  'Sato',
  'Thornton',
  'Ueda',
  'Vance',
  'Whitaker',
  'Yilmaz',
  'Zhou',
  'Abara',
  'Bergstrom',
  'Castillo',
  'Delacroix',
];

export interface Concern {
  concern: string;
  dx: string;
  icd: string;
  measure: 'phq9' | 'gad7' | 'pcl5' | 'who5' | 'pswq' | null;
  /** Typical first score and the scale's top. */
  start: [number, number];
  weeks: string[];
  goals: string;
  /** Who the concern can belong to, when not everyone (a diagnosis that needs a recent birth). */
  fits?: (age: number, gender: string) => boolean;
}
export const CONCERNS: Concern[] = [
  {
    concern: 'Generalized worry, trouble sleeping, tension headaches.',
    dx: 'F41.1 Generalized anxiety disorder',
    icd: 'F41.1',
    measure: 'gad7',
    start: [15, 21],
    weeks: ['Worry log shows fewer evening spirals.', 'Slept through four nights; headaches less frequent.'],
    goals: 'Reduce daily worry to under an hour; regular sleep window',
  },
  {
    concern: 'Low mood after job loss, withdrawal from friends.',
    dx: 'F32.1 Major depressive disorder, single episode, moderate',
    icd: 'F32.1',
    measure: 'phq9',
    start: [17, 27],
    weeks: [
      'Scheduled two activities and completed one.',
      'Reached out to a former colleague; mood a little brighter.',
    ],
    goals: 'Rebuild daily routine; reconnect with two friends',
  },
  {
    concern: 'Panic attacks on public transport.',
    dx: 'F41.0 Panic disorder',
    icd: 'F41.0',
    measure: 'gad7',
    start: [13, 21],
    weeks: ['Rode the bus two stops with breathing practice.', 'One panic attack this week, shorter than before.'],
    goals: 'Commute by train without escape planning',
  },
  {
    concern: 'Intrusive memories after a car accident; avoidance of driving.',
    dx: 'F43.10 Post-traumatic stress disorder',
    icd: 'F43.10',
    measure: 'pcl5',
    start: [48, 80],
    weeks: ['Nightmares down to twice a week.', 'Sat in the driver’s seat for ten minutes without leaving.'],
    goals: 'Drive to work; fewer intrusive memories',
  },
  {
    concern: 'Adjustment after relocation; tearfulness, irritability.',
    dx: 'F43.23 Adjustment disorder with mixed anxiety and depressed mood',
    icd: 'F43.23',
    measure: 'phq9',
    start: [11, 27],
    weeks: ['Joined a climbing gym; met two neighbours.', 'Less irritable at home; still homesick on Sundays.'],
    goals: 'Build a local support network',
  },
  {
    concern: 'Perfectionism and burnout at work.',
    dx: '',
    icd: '',
    measure: 'who5',
    start: [32, 100],
    weeks: ['Left work on time three days.', 'Delegated a report; anxious but it went fine.'],
    goals: 'Sustainable hours; fewer self-critical thoughts',
  },
  {
    concern: 'Grief after the death of a parent.',
    dx: 'F43.21 Adjustment disorder with depressed mood',
    icd: 'F43.21',
    measure: 'phq9',
    start: [14, 27],
    weeks: ['Visited the grave with a sibling.', 'Sorted some of dad’s letters; cried, felt lighter after.'],
    goals: 'Make room for grief alongside daily life',
  },
  {
    concern: 'Social anxiety; avoids meetings and calls.',
    dx: 'F40.10 Social anxiety disorder',
    icd: 'F40.10',
    measure: 'gad7',
    start: [12, 21],
    weeks: ['Spoke once in the team meeting.', 'Made a phone call to the pharmacy without a script.'],
    goals: 'Speak up at work; answer the phone',
  },
  {
    concern: 'Alcohol use to cope with stress; partner concerned.',
    dx: 'F10.10 Alcohol use disorder, mild',
    icd: 'F10.10',
    measure: null,
    start: [0, 0],
    weeks: ['Four alcohol-free days; urges on Friday evening.', 'Tried the urge-surfing exercise twice.'],
    goals: 'Drink within agreed limits; other ways to unwind',
  },
  {
    concern: 'Attention difficulties at university; missed deadlines.',
    dx: 'F90.0 ADHD, predominantly inattentive presentation',
    icd: 'F90.0',
    measure: 'who5',
    start: [40, 100],
    weeks: ['Used a planner for the whole week.', 'Submitted an essay on time for the first time this term.'],
    goals: 'Keep a weekly plan; hand work in on time',
  },
  {
    concern: 'Chronic worry about health; frequent checking.',
    dx: 'F45.21 Illness anxiety disorder',
    icd: 'F45.21',
    measure: 'pswq',
    start: [62, 80],
    weeks: ['Cut body checks to twice a day.', 'Postponed an online symptom search by an hour.'],
    goals: 'Less checking and reassurance seeking',
  },
  {
    concern: 'Postpartum low mood and anxiety.',
    dx: 'F53.0 Postpartum depression',
    icd: 'F53.0',
    measure: 'phq9',
    start: [16, 27],
    weeks: ['Slept while partner did a night feed.', 'Joined a new parents group; felt less alone.'],
    goals: 'Rest and support; enjoy time with the baby',
    fits: (age, gender) => age >= 18 && age <= 45 && gender !== 'Male',
  },
];
// Most screenings are documented; a few are still missing, as in a real caseload.
const RISK = [
  'Denies SI/HI; protective factors: family, work.',
  'Denies SI/HI; no safety concerns.',
  'Low: no current ideation; history reviewed.',
  'Passive suicidal ideation last month, no plan; safety plan in place.',
  'Denies SI/HI; no safety concerns.',
  'Elevated risk: recent self-harm (cutting), lives alone.',
  'History of passive ideation in college; none now.',
  'not assessed',
  '',
  'Denies SI/HI.',
];
const GENDERS = ['Female', 'Male', 'Non-binary', 'Female', 'Male', 'Female', 'Male', 'Prefer not to say'];

// The names of the pool most people would read as a woman's or a man's; the others go either way.
const FEMININE = new Set([
  'Maya',
  'Elena',
  'Priya',
  'Aisha',
  'Sofia',
  'Grace',
  'Hannah',
  'Olivia',
  'Chloe',
  'Zoe',
  'Leah',
  'Iris',
  'Nadia',
  'Yara',
  'Amara',
  'Ingrid',
  'Mei',
  'Farah',
  'Keisha',
  'Lena',
  'Rosalind',
  'Adaeze',
  'Camila',
  'Bianca',
]);
const MASCULINE = new Set([
  'Marcus',
  'Noah',
  'Daniel',
  'Kenji',
  'Luis',
  'Tariq',
  'Ben',
  'Andre',
  'Ravi',
  'Mateo',
  'Caleb',
  'Owen',
  'Felix',
  'Theo',
  'Jamal',
  'Diego',
  'Tomas',
  'Arjun',
  'Malik',
  'Sven',
  'Wes',
  'Hiro',
  'Emeka',
  'Callum',
]);

/** A drawn woman or man agrees with the first name; a non-binary or withheld answer stands as drawn. */
function genderFor(first: string, drawn: string): string {
  if (drawn === 'Male' && FEMININE.has(first)) return 'Female';
  if (drawn === 'Female' && MASCULINE.has(first)) return 'Male';
  return drawn;
}
const PAYERS = ['Blue Harbor Health', 'Evergreen Mutual', 'Cascade Care', 'Self-pay', 'Northstar EAP'];

/** A small seeded generator (mulberry32): the same account always gets the same caseload. */
export function generator(seed: string): () => number {
  let a = 0;
  for (const ch of seed) a = (Math.imul(a ^ ch.charCodeAt(0), 2654435761) + 1) >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export type Random = () => number;
export const between = (random: Random, low: number, high: number) => low + Math.floor(random() * (high - low + 1));
export const pick = <T>(random: Random, list: readonly T[]): T => list[Math.floor(random() * list.length)] as T;

/** A calendar date on the demo practice's calendar, `days` before today (negative: after). */
export function daysAgo(days: number): string {
  return addDays(todayIn(DEFAULT_ZONE), -days);
}

/** Whole years from a calendar birth date to today (the demo practice's today unless given). */
export function ageFrom(dateOfBirth: string, today: string = todayIn(DEFAULT_ZONE)): number {
  const [y, m, d] = dateOfBirth.split('-').map(Number) as [number, number, number];
  const [ty, tm, td] = today.split('-').map(Number) as [number, number, number];
  const before = tm < m || (tm === m && td < d);
  return ty - y - (before ? 1 : 0);
}

export function birthDate(random: Random, age: number): string {
  return daysAgo(age * 365 + Math.floor(age / 4) + between(random, 0, 364));
}

/**
 * The drawn concern, or the next one in the list that fits this person. No further draw is made,
 * so every other demo client stays as it was.
 */
export function fittingConcern(drawn: Concern, age: number, gender: string): Concern {
  const start = CONCERNS.indexOf(drawn);
  for (let step = 0; step < CONCERNS.length; step += 1) {
    const concern = CONCERNS[(start + step) % CONCERNS.length]!;
    if (!concern.fits || concern.fits(age, gender)) return concern;
  }
  return drawn;
}

export function drawIndividual(
  random: Random,
  ages: [number, number],
  used: Set<string>,
): { fields: Fields; concern: Concern } {
  let first = pick(random, FIRST);
  let last = pick(random, LAST);
  while (used.has(`${first} ${last}`) || used.has(first)) {
    first = pick(random, FIRST);
    last = pick(random, LAST);
  }
  used.add(first);
  used.add(`${first} ${last}`);
  const drawn = pick(random, CONCERNS);
  const age = between(random, ages[0], ages[1]);
  const dob = random() < 0.85 ? birthDate(random, age) : null;
  const payer = pick(random, PAYERS);
  // Drawn first and then fitted to the name, so every later draw of the caseload stays as it was.
  const gender = genderFor(first, pick(random, GENDERS));
  const concern = fittingConcern(drawn, dob ? ageFrom(dob) : age, gender);
  const fields: Fields = {
    first_name: first,
    last_name: last,
    display_name: `${first} ${last}`,
    client_type: 'individual',
    case_type: 'individual',
    age: dob ? ageFrom(dob) : age,
    gender,
    date_of_birth: dob,
    email: random() < 0.85 ? `${first}.${last}@example.test`.toLowerCase() : null,
    phone: random() < 0.75 ? `(555) 01${String(between(random, 10, 99))}-${between(random, 1000, 9999)}` : null,
    presenting_concerns: concern.concern,
    diagnoses: concern.dx,
    icd10_codes: concern.icd,
    risk_screening: pick(random, RISK),
    session_modality: pick(random, ['in-person', 'in-person', 'telehealth', 'hybrid']),
    session_duration: pick(random, [50, 50, 53, 45, 60]),
    treatment_goals: concern.goals,
    insurance_payer_name: payer === 'Self-pay' ? null : payer,
    insurance_member_id:
      payer === 'Self-pay' ? null : `${payer.slice(0, 3).toUpperCase()}${between(random, 100000, 999999)}`,
  };
  const sms = fields.phone !== null && random() < 0.5;
  fields.sms_consent = sms ? 1 : 0;
  fields.preferred_contact_method = sms ? 'sms' : fields.email && random() < 0.4 ? 'email' : 'ask';
  return { fields, concern };
}
