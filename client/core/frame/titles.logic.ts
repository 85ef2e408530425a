export interface PageHead {
  title: string;
  description?: string;
}

const PRODUCT = 'Nuvo';
const DEFAULT_DESCRIPTION = 'Nuvo: the AI-assisted health record and practice assistant for mental-health clinicians.';

/** The public pages: search engines and shared links read their titles and descriptions. */
const PUBLIC_HEADS: Record<string, PageHead> = {
  '/': { title: 'Nuvo', description: DEFAULT_DESCRIPTION },
  '/pricing': { title: 'Pricing', description: 'Plans for trainees, associates, licensed clinicians and group practices.' },
  '/about': { title: 'About', description: 'Who builds Nuvo, and why.' },
  '/features': { title: 'Features', description: 'Notes, plans, schedule, billing and supervision in one place.' },
  '/for-trainees': { title: 'For trainees', description: 'Hours toward licensure, supervision and study tools for trainees.' },
  '/for-licensed-clinicians': {
    title: 'For licensed clinicians',
    description: 'Documentation, scheduling and billing for private practice.',
  },
  '/for-practices': { title: 'For practices', description: 'One console for a group practice: team, clients, billing and oversight.' },
  '/templates': { title: 'Templates', description: 'Note and treatment plan templates.' },
  '/docs': { title: 'Documentation', description: 'How to use Nuvo.' },
  '/privacy': { title: 'Privacy policy', description: 'How Nuvo handles personal and health information.' },
  '/privacy-and-compliance': { title: 'Privacy and compliance', description: 'Security, HIPAA and compliance at Nuvo.' },
  '/how-nuvo-uses-ai': { title: 'How Nuvo uses AI', description: 'What the assistant does, and what it never does without you.' },
  '/sms-policy': { title: 'SMS policy', description: 'How Nuvo sends text messages.' },
  '/delete-account': { title: 'Delete your account', description: 'How to delete a Nuvo account and its data.' },
  '/resources': { title: 'Resources', description: 'Clinical and practice resources.' },
  '/network': { title: 'Nuvo network', description: 'Clinicians on Nuvo.' },
  '/find-therapist': { title: 'Find a therapist', description: 'Find a therapist who works with Nuvo.' },
  '/lethality-screen': { title: 'Danger assessment', description: 'A private safety screen.' },
};

/** Titles of signed-in areas by their first path segment (after "/m"); each feature names its own. */
export type AreaTitles = Readonly<Record<string, string>>;

/** The name of the signed-in area a path belongs to, such as "Schedule"; null when it has none. */
export function areaTitle(pathname: string, titles: AreaTitles): string | null {
  let segments = pathname.split('/').filter(Boolean);
  if (segments[0] === 'm') segments = segments.slice(1);
  // The trainee and associate areas are named by their page: "/t/hours" is "Hours".
  if ((segments[0] === 't' || segments[0] === 'a') && segments[1]) segments = segments.slice(1);
  const first = segments[0];
  return (first && titles[first]) || null;
}

/** The document's title (and, for public pages, description) at a path. */
export function pageHead(pathname: string, titles: AreaTitles): PageHead {
  const publicHead = PUBLIC_HEADS[pathname];
  if (publicHead) {
    return { ...publicHead, title: publicHead.title === PRODUCT ? PRODUCT : `${publicHead.title} · ${PRODUCT}` };
  }
  const area = areaTitle(pathname, titles);
  return { title: area ? `${area} · ${PRODUCT}` : PRODUCT };
}

export { DEFAULT_DESCRIPTION };
