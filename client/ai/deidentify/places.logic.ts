/**
 * Places and organisations that the wording around them gives away, found without any model:
 * a city with its state, an institution by the word that ends its name, an employer or school by
 * the verb before it. The entity library catches the ones that stand bare in a sentence.
 */

export type EntityKind = 'NAME' | 'ADDRESS' | 'ORGANIZATION';

export interface Span {
  kind: EntityKind;
  start: number;
  end: number;
}

const STATE_NAMES =
  'Alabama|Alaska|Arizona|Arkansas|California|Colorado|Connecticut|Delaware|Florida|Georgia|Hawaii|Idaho|Illinois|Indiana|Iowa|Kansas|Kentucky|Louisiana|Maine|Maryland|Massachusetts|Michigan|Minnesota|Mississippi|Missouri|Montana|Nebraska|Nevada|New Hampshire|New Jersey|New Mexico|New York|North Carolina|North Dakota|Ohio|Oklahoma|Oregon|Pennsylvania|Rhode Island|South Carolina|South Dakota|Tennessee|Texas|Utah|Vermont|Virginia|Washington|West Virginia|Wisconsin|Wyoming|Puerto Rico|Mexico|Canada|Ontario|Quebec|British Columbia|Alberta';
// Two-letter codes that are nothing else in a clinical note.
const CLEAR_CODES = 'AK|AZ|AR|CA|CT|FL|GA|IA|KS|KY|MI|MN|MO|MT|NC|ND|NE|NH|NJ|NM|NV|NY|OH|RI|SC|SD|TN|TX|UT|VA|VT|WA|WI|WV|WY|DC|BC|ON|QC';
// Codes that are also credentials or words ("Ana Ruiz, MD", "PA", "MA", "OR", "IN"): a place only
// when the city before them follows a place word, or a postal code follows them.
const AMBIGUOUS_CODES = 'AL|CO|DE|HI|ID|IL|IN|LA|MA|MD|ME|MS|OK|OR|PA';

const CITY = '[A-Z][a-z]+(?:[ -](?:[A-Z][a-z]+|de|del|la|los|las)){0,3}';
const PLACE_WORD = '\\b(?:in|from|to|near|at|of|outside|around|lives|moved|moving|relocated)\\s+';

const CITY_STATE = new RegExp(`\\b${CITY},?\\s+(?:${STATE_NAMES}|(?:${CLEAR_CODES})\\b)(?![a-z])`, 'g');
const CITY_AMBIGUOUS = new RegExp(
  `(?:(?<=${PLACE_WORD})${CITY},?\\s+(?:${AMBIGUOUS_CODES})\\b|\\b${CITY},?\\s+(?:${AMBIGUOUS_CODES})(?=,?\\s+(?:\\[ZIP\\]|\\d{5})))`,
  'g',
);
// A state after a city that an earlier rule already took for a name ("[NAME], OR"): the state goes too.
const STATE_AFTER_PLACEHOLDER = new RegExp(
  `(?<=\\[(?:NAME|ADDRESS)\\],?\\s+)(?:${STATE_NAMES}|(?:${CLEAR_CODES}|AL|CO|DE|HI|ID|IL|IN|LA|ME|OK|OR)\\b)(?![a-z])`,
  'g',
);
// "lives in Eugene", "moved from Sacramento", "grew up in Lima": the verb makes the next words a place.
const RESIDENCE = new RegExp(
  `\\b(?:lives?|living|lived|resides?|residing|moved|moving|relocated|relocating|grew up|raised|born|stays?|staying|stayed|visiting|visited|travell?ed|drove|commutes?)\\s+(?:(?:back|here|away|out|up|down|over)\\s+)?(?:in|to|from|at|near|outside(?:\\s+of)?)\\s+(${CITY})`,
  'g',
);

// Words that end an institution's name. One more distinctive capitalised word must come before
// them: "High School" or "Medical Center" alone is a kind of place, not a named one.
const INSTITUTION =
  'Hospital|Medical Center|Medical Centre|Medical Group|Health Center|Health System|Health Services|Healthcare|Clinic|Center|Centre|School|Academy|College|University|Institute|Church|Pharmacy|Inc\\.?|Corp\\.?|Corporation|LLC|Company|Foundation|Associates|Partners|Agency|Bank|Department|Dept\\.?|Program|Shelter|Ministries';
const GENERIC = new Set(
  'High Middle Elementary Junior Senior Medical Community Public Regional General Mental Behavioral Health Urgent Care Primary Counseling Treatment Wellness Recovery Crisis Family Children Child Youth Adult Outpatient Inpatient Day State County City The A An This That Our Her His Their Local Private Charter Graduate Nursing Psychiatric Emergency Walk-In Rehabilitation Detox Sleep Pain Cancer Memorial Veterans'.split(
    ' ',
  ),
);
const NAMED_INSTITUTION = new RegExp(
  `\\b(?:(?:St\\.|Saint|Mt\\.|Mount|[A-Z][\\w'&-]*)\\s+(?:(?:of|the|and|&|for|de)\\s+)?){1,5}(?:${INSTITUTION})\\b|\\b(?:University|Hospital|College|Bank|Church|Department) of (?:the )?[A-Z][\\w'-]*(?:\\s+[A-Z][\\w'-]*){0,3}`,
  'g',
);

// A word of an organisation's name; a full stop only after a saint, so a name never runs on
// into the next sentence.
const ORG_WORD = "(?:St\\.|[A-Z][\\w&'-]*)";

// Employers, schools and referrers named after the verb that introduces them.
const EMPLOYER = new RegExp(
  `\\b(?:works?|working|worked|employed|employee|job|hired|interns?|interning|volunteers?|volunteering|studies|studying|student|enrolled|attends?|attending|teaches|teaching|referred|referral|transferred|discharged|admitted)\\s+(?:as\\s+(?:an?\\s+)?[a-z]+(?:\\s+[a-z]+)?\\s+)?(?:at|for|by|from|to)\\s+(?:the\\s+)?(${ORG_WORD}(?:\\s+(?:(?:of|&|and|the)\\s+)?${ORG_WORD}){0,4})`,
  'g',
);
const EMPLOYER_LABEL =
  /\b(?:employer|employed by|workplace|company|school|university|college|hospital|facility|agency)\s*[:#-]\s*((?:St\.|[A-Z][\w&'-]*)(?:[^\S\n]+(?:St\.|[A-Z][\w&'-]*)){0,4})/gi;

function spansOf(text: string, pattern: RegExp, kind: EntityKind, group?: number): Span[] {
  const found: Span[] = [];
  for (const match of text.matchAll(pattern)) {
    const value = group === undefined ? match[0] : match[group];
    if (!value) continue;
    const start = match.index + match[0].length - value.length;
    found.push({ kind, start, end: start + value.replace(/[.,]+$/, '').length });
  }
  return found;
}

const INSTITUTION_WORDS = new RegExp(`^(?:${INSTITUTION}|Medical|Health|Services|System|Group)$`);
// A verb that starts a sentence is not part of the name after it ("Finished High School").
const VERB_FORM = /^[A-Z][a-z]+(?:ed|ing)$/;

/** An institution whose name is only generic words ("Mental Health Center") names nobody. */
export function isGenericInstitution(value: string): boolean {
  return !value
    .split(/\s+/)
    .some((word) => /^[A-Z]/.test(word) && !GENERIC.has(word) && !INSTITUTION_WORDS.test(word) && !VERB_FORM.test(word));
}

/** Every place and organisation the wording around it gives away. */
export function contextualEntities(text: string): Span[] {
  return [
    ...spansOf(text, CITY_STATE, 'ADDRESS'),
    ...spansOf(text, CITY_AMBIGUOUS, 'ADDRESS'),
    ...spansOf(text, STATE_AFTER_PLACEHOLDER, 'ADDRESS'),
    ...spansOf(text, RESIDENCE, 'ADDRESS', 1),
    ...spansOf(text, NAMED_INSTITUTION, 'ORGANIZATION').filter((span) => !isGenericInstitution(text.slice(span.start, span.end))),
    ...spansOf(text, EMPLOYER, 'ORGANIZATION', 1),
    ...spansOf(text, EMPLOYER_LABEL, 'ORGANIZATION', 1),
  ];
}
