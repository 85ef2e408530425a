import type { FastifyPluginAsync } from 'fastify';
import { addInquiry } from '../frontdesk/inquiries.js';
import { badRequest, bodyOf, type Fields, notFound, objectField, queryOf } from '../http.js';
import { HourlyLimit } from '../rateLimit.js';
import { liveProfile } from './publicProfiles.js';

/** Care requests an address may send in an hour; past it the page answers 429 and nothing is stored or mailed. */
export const REQUESTS_PER_HOUR = 5;
export const TOO_MANY_REQUESTS =
  'Too many requests from this connection. Please wait an hour and try again, or call the practice.';

const LIMITS: Record<string, number> = {
  name: 120,
  email: 254,
  phone: 40,
  preferred_times: 500,
  reason_text: 2000,
  prospect_state: 2,
  insurance_payer: 120,
  insurance_payer_id: 40,
  insurance_member_id: 60,
  date_of_birth: 10,
};
const ANSWER_LIMIT = 1000;
const ANSWER_CHOICES: Record<string, string[]> = {
  main_concern: ['anxiety', 'trauma', 'depression', 'relationship_stress', 'life_transition', 'something_else'],
  timeline: ['under_1_month', '1_to_6_months', '6_to_12_months', 'over_1_year', 'comes_and_goes'],
  safety_urgency: ['routine', 'soon', 'very_urgent', 'immediate_help'],
  safety_concern: ['none', 'self', 'someone_else', 'currently_unsafe'],
  modality: ['telehealth', 'in_person', 'either'],
  urgency: ['this_week', 'next_few_weeks', 'this_month', 'flexible'],
  payment: ['insurance', 'self_pay', 'not_sure'],
};
const FREE_ANSWERS = ['other_topic', 'goals', 'preferences', 'concern', 'city', 'safety_details'];
const TOPICS = ['Anxiety', 'Trauma', 'Stress', 'Relationships', 'Grief', 'Work or school'];
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export const CRISIS_RESOURCES = [
  { label: 'Suicide & Crisis Lifeline', contact: 'Call or text 988' },
  { label: 'Crisis Text Line', contact: 'Text HOME to 741741' },
  { label: 'Emergency', contact: 'Call 911' },
];

const PAYERS = [
  'Aetna',
  'Anthem Blue Cross',
  'Blue Shield of California',
  'Cigna',
  'Humana',
  'Kaiser Permanente',
  'Medicaid',
  'Medicare',
  'Optum',
  'UnitedHealthcare',
];

/** A string field, cut to nothing: too long is refused with the field's name rather than cut short. */
function bounded(fields: Fields, key: string, max: number): string {
  const value = fields[key];
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
  const trimmed = value.trim();
  if (trimmed.length > max) throw badRequest(`"${key}" is too long (at most ${max} characters).`);
  return trimmed;
}

/** The structured answers, each checked against its choices or its length; unknown keys are dropped. */
function intakeAnswers(fields: Fields): Fields {
  const raw = fields.intake_answers === undefined ? {} : objectField(fields, 'intake_answers');
  const answers: Fields = {};
  for (const [key, choices] of Object.entries(ANSWER_CHOICES)) {
    const value = raw[key];
    if (value === undefined || value === null || value === '') continue;
    if (typeof value !== 'string' || !choices.includes(value))
      throw badRequest(`Choose one of the listed answers for "${key}".`);
    answers[key] = value;
  }
  for (const key of FREE_ANSWERS) {
    const value = bounded(raw, key, ANSWER_LIMIT);
    if (value) answers[key] = value;
  }
  if (raw.topics !== undefined) {
    if (!Array.isArray(raw.topics) || raw.topics.some((t) => typeof t !== 'string' || !TOPICS.includes(t))) {
      throw badRequest('Choose topics from the list.');
    }
    answers.topics = [...new Set(raw.topics as string[])];
  }
  return answers;
}

/** The front desk reads a request as plain lines: every value is text the visitor typed or chose. */
function summary(values: Record<string, string>, answers: Fields): string {
  const lines = [
    values.reason_text && `Reason: ${values.reason_text}`,
    values.preferred_times && `Preferred times: ${values.preferred_times}`,
    values.prospect_state && `State: ${values.prospect_state}`,
    values.insurance_payer &&
      `Insurance: ${values.insurance_payer}${values.insurance_member_id ? ` (member ${values.insurance_member_id})` : ''}`,
    ...Object.entries(answers).map(
      ([k, v]) => `${k.replace(/_/g, ' ')}: ${Array.isArray(v) ? v.join(', ') : String(v)}`,
    ),
  ];
  return lines.filter(Boolean).join('\n');
}

/** The public booking page's calls: a care request to one clinician, and payer suggestions. */
export const careRequestRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const limit = new HourlyLimit(REQUESTS_PER_HOUR, TOO_MANY_REQUESTS);

  app.post('/public/profile/:slug/request', async (request) => {
    // Counted before anything is read, so a flood costs no database work and sends no mail.
    limit.take(request.ip);
    const profile = liveProfile(db, String((request.params as { slug: string }).slug));
    if (!profile) throw notFound('This booking link is not available.');
    const fields = bodyOf(request);
    // The hidden field people leave empty: a filled one is answered as a success and dropped.
    if (typeof fields.company === 'string' && fields.company.trim()) {
      return {
        booking_request_id: null,
        message: 'Thanks — your request was sent.',
        crisis_resources: CRISIS_RESOURCES,
      };
    }
    const values = Object.fromEntries(Object.entries(LIMITS).map(([k, max]) => [k, bounded(fields, k, max)])) as Record<
      string,
      string
    >;
    if (!values.reason_text) values.reason_text = bounded(fields, 'message', LIMITS.reason_text as number);
    if (!values.name) throw badRequest('Enter your name.');
    if (!values.reason_text) throw badRequest('Tell the clinician briefly what brings you.');
    if (values.email && !EMAIL.test(values.email)) throw badRequest('Enter a valid email address.');
    if (!values.email && !values.phone)
      throw badRequest('Leave an email or a phone number so the practice can reach you.');
    if (values.prospect_state && !/^[A-Z]{2}$/.test(values.prospect_state.toUpperCase()))
      throw badRequest('Choose a state.');
    if (fields.prospect_age_band === 'minor') {
      throw badRequest('A parent or guardian needs to contact the practice for anyone under 18.');
    }
    if (fields.ai_consent !== true) throw badRequest('Please agree to the screening consent to send your request.');
    const answers = intakeAnswers(fields);
    const id = addInquiry(db, {
      therapistId: profile.therapist_id,
      name: values.name,
      contact: [values.email, values.phone].filter(Boolean).join(' · '),
      message: summary(values, answers),
      source: 'booking_page',
      state: values.prospect_state || null,
    });
    const owner = db.prepare('SELECT email FROM therapists WHERE id = ?').pluck().get(profile.therapist_id) as
      string | undefined;
    if (owner) {
      // Only a notice: what the visitor wrote stays in the queue, not in an inbox.
      app.outbox.send({
        to: owner,
        subject: 'New care request',
        text: 'A new care request is waiting at your front desk.',
      });
    }
    const urgent = answers.safety_concern === 'currently_unsafe' || answers.safety_urgency === 'immediate_help';
    return {
      booking_request_id: id,
      public_token: null,
      message: urgent
        ? 'Your request was sent. If you are not safe right now, call or text 988 or call 911.'
        : 'Your request was sent. The practice will contact you.',
      crisis_resources: CRISIS_RESOURCES,
      insurance_result: values.insurance_payer
        ? {
            coverage: {
              status: 'not_checked',
              message: 'Benefits are checked when the practice reviews your request.',
            },
          }
        : null,
    };
  });

  app.get('/public/payers/search', async (request) => {
    const query = (queryOf(request).query ?? '').trim().toLowerCase().slice(0, 80);
    if (query.length < 2) return { payers: [] };
    return {
      payers: PAYERS.filter((p) => p.toLowerCase().includes(query))
        .slice(0, 4)
        .map((name) => ({ name, payer_id: null })),
    };
  });
};
