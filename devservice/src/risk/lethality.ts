import { badRequest, type Fields } from '../http.js';
import { dangerVerdict } from './rules.js';

interface Resource {
  name: string;
  phone: string | null;
  text: string | null;
  available: string;
  description: string;
  url: string | null;
}

const RESOURCES: Record<'hotlines' | 'safety_planning' | 'legal_protection' | 'shelter' | 'financial', Resource[]> = {
  hotlines: [
    {
      name: 'National Domestic Violence Hotline',
      phone: '1-800-799-7233',
      text: '88788',
      available: '24/7',
      description: 'Confidential support, safety planning and local referrals. Text START to 88788.',
      url: 'https://www.thehotline.org',
    },
    {
      name: '988 Suicide & Crisis Lifeline',
      phone: '988',
      text: '988',
      available: '24/7',
      description: 'For anyone in emotional distress or thinking about suicide.',
      url: 'https://988lifeline.org',
    },
    {
      name: 'Emergency',
      phone: '911',
      text: null,
      available: '24/7',
      description: 'If you are in immediate danger.',
      url: null,
    },
  ],
  safety_planning: [
    {
      name: 'Interactive safety plan (the Hotline)',
      phone: null,
      text: null,
      available: 'Any time',
      description: 'A guided plan for staying safe at home, when leaving and after leaving.',
      url: 'https://www.thehotline.org/plan-for-safety/',
    },
  ],
  legal_protection: [
    {
      name: 'WomensLaw.org',
      phone: null,
      text: null,
      available: 'Email hotline, replies within days',
      description: 'Plain-language guides to protective orders in every state, for people of any gender.',
      url: 'https://www.womenslaw.org',
    },
  ],
  shelter: [
    {
      name: 'DomesticShelters.org',
      phone: null,
      text: null,
      available: 'Any time',
      description: 'Search for shelters and programs near you.',
      url: 'https://www.domesticshelters.org',
    },
  ],
  financial: [
    {
      name: 'National Network to End Domestic Violence: financial empowerment',
      phone: null,
      text: null,
      available: 'Any time',
      description: 'Help with money, credit and economic safety when leaving an abusive relationship.',
      url: 'https://nnedv.org/content/economic-justice/',
    },
  ],
};

const GUIDANCE_HIGH =
  'People who answer this way are at higher risk of being seriously hurt or killed by their partner. You do not have to decide anything now, but please talk with an advocate today: they can help you make a safety plan, find shelter, and explain protective orders. If you are in danger right now, call 911.';
const GUIDANCE_BELOW =
  'This screen does not show high danger right now, but any abuse is serious and danger can change quickly. An advocate can talk through what is happening and help you plan for your safety. Trust your own sense of danger over any screen.';

/**
 * The public danger screen: eleven answers in, guidance out. Nothing of the submission is
 * kept or logged; the free text is checked for length and then dropped unread.
 */
export function lethalityScreen(body: Fields): Fields {
  const answers = body.answers;
  if (!Array.isArray(answers) || answers.length !== 11 || !answers.every((a) => a === 0 || a === 1 || a === null)) {
    throw badRequest('Answer all eleven questions (Yes, No, or Unsure / not answered).');
  }
  if (
    body.openText !== undefined &&
    body.openText !== null &&
    (typeof body.openText !== 'string' || body.openText.length > 2000)
  ) {
    throw badRequest('The note can be at most 2000 characters.');
  }
  const { highDanger, reason } = dangerVerdict(answers as (0 | 1 | null)[]);
  return { highDanger, reason, guidance: highDanger ? GUIDANCE_HIGH : GUIDANCE_BELOW, resources: RESOURCES };
}
