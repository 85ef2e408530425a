/** Consent documents a request can be made from; counsel approves each wording before it is relied on. */
export interface SignatureTemplate {
  key: string;
  title: string;
  body: string;
  counsel_review_status: 'approved' | 'pending';
}

export const SIGNATURE_TEMPLATES: readonly SignatureTemplate[] = [
  {
    key: 'informed_consent',
    title: 'Informed consent for treatment',
    body: 'I consent to outpatient psychotherapy. I understand the nature of therapy, its benefits and risks, my right to end treatment at any time, and the limits of confidentiality, including mandated reporting of abuse and imminent danger.',
    counsel_review_status: 'approved',
  },
  {
    key: 'npp',
    title: 'Notice of privacy practices',
    body: 'I acknowledge that I received the notice of privacy practices, which describes how my health information may be used and disclosed and how I can get access to it.',
    counsel_review_status: 'approved',
  },
  {
    key: 'roi',
    title: 'Authorization to release information',
    body: 'I authorize my clinician to exchange information about my treatment with the person or office named in my chart, for coordination of care. This authorization ends one year from signing unless I revoke it in writing sooner.',
    counsel_review_status: 'approved',
  },
  {
    key: 'telehealth_consent',
    title: 'Telehealth consent',
    body: 'I consent to receive services by secure video. I understand the risks of technology failure, that I should be in a private place, and the emergency plan agreed for sessions held remotely.',
    counsel_review_status: 'approved',
  },
  {
    key: 'recording_consent',
    title: 'AI note-taking and recording consent',
    body: 'I consent to my sessions being recorded or transcribed so that an AI assistant can help my clinician draft notes. Recordings are deleted after the note is signed. I can withdraw this consent at any time.',
    counsel_review_status: 'pending',
  },
  {
    key: 'sms_consent',
    title: 'Text message consent',
    body: 'I agree to receive appointment reminders and scheduling messages by text. Message and data rates may apply. Reply STOP to end.',
    counsel_review_status: 'approved',
  },
];

export const templateByKey = (key: string) => SIGNATURE_TEMPLATES.find((t) => t.key === key);

export const QUESTION_TYPES = [
  'short_text',
  'long_text',
  'yesno',
  'select',
  'radio',
  'checkbox',
  'date',
  'number',
  'statement',
];
export const PARTIES = ['client', 'guardian', 'clinician', 'supervisor'] as const;

export const FORM_TYPES: Record<string, string> = {
  intake: 'Intake',
  questionnaire: 'Questionnaire',
  consent: 'Consent',
  release: 'Release',
  other: 'Other',
};

export const FORM_TEMPLATES = [
  {
    key: 'intake_questionnaire',
    title: 'Intake questionnaire',
    form_type: 'intake',
    intro: 'Please answer before your first session. Skip anything you would rather discuss in person.',
    fields: [
      { id: 'q1', label: 'What brings you to therapy now?', type: 'long_text', required: true },
      { id: 'q2', label: 'Have you been in therapy before?', type: 'yesno', required: false },
      { id: 'q3', label: 'Current medications', type: 'long_text', required: false },
      {
        id: 'q4',
        label: 'Preferred session time',
        type: 'radio',
        required: false,
        options: ['Morning', 'Afternoon', 'Evening'],
      },
    ],
  },
  {
    key: 'cancellation_policy',
    title: 'Cancellation policy acknowledgement',
    form_type: 'consent',
    intro: '',
    fields: [
      {
        id: 'p1',
        label: 'Sessions cancelled with less than 24 hours notice are charged the full fee.',
        type: 'statement',
        required: false,
      },
      {
        id: 'p2',
        label: 'I have read and understand the cancellation policy',
        type: 'checkbox',
        required: true,
        options: ['I agree'],
      },
    ],
  },
];
