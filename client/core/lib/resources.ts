import { phrase } from '../i18n';

/** One outside resource a clinician may point a client or a colleague to. */
export interface Resource {
  id: string;
  name: string;
  /** A phrase: what kind of resource it is. */
  type: string;
  source: string;
  url: string;
}

export interface ResourceCategory {
  id: string;
  /** A phrase. */
  name: string;
  items: readonly Resource[];
}

const HOTLINE = phrase('Hotline');
const TEXT_LINE = phrase('Text line');
const SCREENING = phrase('Screening tool');
const GUIDE = phrase('Clinical guide');
const DIRECTORY = phrase('Directory');
const TRAINING = phrase('Training');
const AGENCY = phrase('Agency');

/**
 * The built-in catalogue: public, free resources in the library's fixed categories. Every address
 * is the organisation's own site; nothing here is fetched, it is only shown and inserted.
 */
export const RESOURCE_CATALOGUE: readonly ResourceCategory[] = [
  {
    id: 'assessment',
    name: phrase('Assessment Guides'),
    items: [
      { id: 'phq9', name: 'PHQ-9 and GAD-7 screeners', type: SCREENING, source: 'PHQ Screeners', url: 'https://www.phqscreeners.com/' },
      {
        id: 'cssrs',
        name: 'Columbia Suicide Severity Rating Scale (C-SSRS)',
        type: SCREENING,
        source: 'The Columbia Lighthouse Project',
        url: 'https://cssrs.columbia.edu/',
      },
      {
        id: 'dsm-measures',
        name: 'Online assessment measures',
        type: SCREENING,
        source: 'American Psychiatric Association',
        url: 'https://www.psychiatry.org/psychiatrists/practice/dsm/educational-resources/assessment-measures',
      },
    ],
  },
  {
    id: 'protocols',
    name: phrase('Clinical Protocols & Interventions'),
    items: [
      {
        id: 'safety-planning',
        name: 'Safety Planning Intervention',
        type: GUIDE,
        source: 'Stanley-Brown Safety Plan',
        url: 'https://suicidesafetyplan.com/',
      },
      {
        id: 'mi',
        name: 'Motivational interviewing resources',
        type: GUIDE,
        source: 'Motivational Interviewing Network of Trainers',
        url: 'https://motivationalinterviewing.org/',
      },
      {
        id: 'ptsd-treatment',
        name: 'PTSD treatment for professionals',
        type: GUIDE,
        source: 'National Center for PTSD',
        url: 'https://www.ptsd.va.gov/professional/',
      },
    ],
  },
  {
    id: 'crisis',
    name: phrase('Crisis & Safety Resources'),
    items: [
      { id: '988', name: '988 Suicide & Crisis Lifeline', type: HOTLINE, source: '988 Lifeline', url: 'https://988lifeline.org/' },
      {
        id: 'crisis-text',
        name: 'Crisis Text Line (text HOME to 741741)',
        type: TEXT_LINE,
        source: 'Crisis Text Line',
        url: 'https://www.crisistextline.org/',
      },
      {
        id: 'samhsa-helpline',
        name: 'SAMHSA National Helpline (1-800-662-4357)',
        type: HOTLINE,
        source: 'SAMHSA',
        url: 'https://www.samhsa.gov/find-help/national-helpline',
      },
      {
        id: 'veterans',
        name: 'Veterans Crisis Line',
        type: HOTLINE,
        source: 'U.S. Department of Veterans Affairs',
        url: 'https://www.veteranscrisisline.net/',
      },
      {
        id: 'trevor',
        name: 'Crisis support for LGBTQ+ young people',
        type: HOTLINE,
        source: 'The Trevor Project',
        url: 'https://www.thetrevorproject.org/',
      },
    ],
  },
  {
    id: 'suicide-prevention',
    name: phrase('Suicide Prevention & Assessment'),
    items: [
      { id: 'sprc', name: 'Suicide Prevention Resource Center', type: TRAINING, source: 'SPRC', url: 'https://sprc.org/' },
      {
        id: 'zero-suicide',
        name: 'Zero Suicide toolkit',
        type: GUIDE,
        source: 'Education Development Center',
        url: 'https://zerosuicide.edc.org/',
      },
      {
        id: 'afsp',
        name: 'Resources for loss survivors and families',
        type: GUIDE,
        source: 'American Foundation for Suicide Prevention',
        url: 'https://afsp.org/',
      },
    ],
  },
  {
    id: 'directories',
    name: phrase('Resource Directories & Databases'),
    items: [
      { id: 'findtreatment', name: 'FindTreatment.gov', type: DIRECTORY, source: 'SAMHSA', url: 'https://findtreatment.gov/' },
      { id: '211', name: '211 local community services', type: DIRECTORY, source: '211', url: 'https://www.211.org/' },
      { id: 'nami', name: 'NAMI HelpLine', type: HOTLINE, source: 'National Alliance on Mental Illness', url: 'https://www.nami.org/help' },
    ],
  },
  {
    id: 'victims',
    name: phrase('Victim & Survivor Services'),
    items: [
      { id: 'ndvh', name: 'National Domestic Violence Hotline', type: HOTLINE, source: 'The Hotline', url: 'https://www.thehotline.org/' },
      { id: 'rainn', name: 'National Sexual Assault Hotline', type: HOTLINE, source: 'RAINN', url: 'https://www.rainn.org/' },
      {
        id: 'childhelp',
        name: 'National Child Abuse Hotline',
        type: HOTLINE,
        source: 'Childhelp',
        url: 'https://www.childhelphotline.org/',
      },
    ],
  },
  {
    id: 'housing',
    name: phrase('Housing & Shelter Resources'),
    items: [
      {
        id: 'hud-shelter',
        name: 'Find shelter',
        type: DIRECTORY,
        source: 'U.S. Department of Housing and Urban Development',
        url: 'https://www.hud.gov/findshelter',
      },
      {
        id: 'runaway',
        name: 'National Runaway Safeline',
        type: HOTLINE,
        source: 'National Runaway Safeline',
        url: 'https://www.1800runaway.org/',
      },
    ],
  },
  {
    id: 'trauma',
    name: phrase('Trauma Education & Training'),
    items: [
      {
        id: 'nctsn',
        name: 'Child trauma resources and trainings',
        type: TRAINING,
        source: 'National Child Traumatic Stress Network',
        url: 'https://www.nctsn.org/',
      },
      { id: 'ptsd-public', name: 'Understanding PTSD', type: GUIDE, source: 'National Center for PTSD', url: 'https://www.ptsd.va.gov/' },
    ],
  },
  {
    id: 'la-hotlines',
    name: phrase('Los Angeles County 24/7 Hotlines'),
    items: [
      {
        id: 'la-dmh',
        name: 'Department of Mental Health Help Line (1-800-854-7771)',
        type: HOTLINE,
        source: 'Los Angeles County Department of Mental Health',
        url: 'https://dmh.lacounty.gov/',
      },
      {
        id: 'la-child-protection',
        name: 'Child Protection Hotline (1-800-540-4000)',
        type: HOTLINE,
        source: 'Los Angeles County Department of Children and Family Services',
        url: 'https://dcfs.lacounty.gov/',
      },
    ],
  },
  {
    id: 'la-law',
    name: phrase('Los Angeles Law Enforcement & Reporting'),
    items: [
      {
        id: 'lapd',
        name: 'LAPD non-emergency line (1-877-275-5273)',
        type: AGENCY,
        source: 'Los Angeles Police Department',
        url: 'https://www.lapdonline.org/',
      },
      {
        id: 'lasd',
        name: 'Sheriff’s Department stations',
        type: AGENCY,
        source: 'Los Angeles County Sheriff’s Department',
        url: 'https://lasd.org/',
      },
    ],
  },
];
