import { describe, expect, it, vi } from 'vitest';
import {
  birthdayWhen,
  firstNameOf,
  followUpButtons,
  generalCounters,
  generalLine,
  joinableUrl,
  mobileFixLink,
  moreAlertsPath,
  nextVisitCount,
  readinessView,
  shouldReloadOnFocus,
  timeGreeting,
} from './home.logic';

describe('greetings', () => {
  it.each([
    [{ first_name: 'Maya', full_name: 'Maya Lee' }, 'Maya'],
    [{ full_name: '  Jon   Park ' }, 'Jon'],
    [{ full_name: '' }, 'there'],
    [null, 'there'],
  ])('%j is greeted as %s', (record, name) => {
    expect(firstNameOf(record as never)).toBe(name);
  });

  it.each([
    [0, 'Good morning'],
    [11, 'Good morning'],
    [12, 'Good afternoon'],
    [16, 'Good afternoon'],
    [17, 'Good evening'],
    [23, 'Good evening'],
  ])('%i h: %s', (hour, text) => expect(timeGreeting(hour)).toBe(text));
});

describe('focus reloads', () => {
  it.each([
    [null, 0, true],
    [0, 59_999, false],
    [0, 60_000, true],
    [0, 61_000, true],
  ])('last %s, now %s', (last, now, reload) => expect(shouldReloadOnFocus(last, now)).toBe(reload));
});

describe('video links', () => {
  it.each([
    ['https://meet.example.test/abc', 'https://meet.example.test/abc'],
    ['http://meet.example.test/abc', null],
    ['javascript:alert(1)', null],
    ['', null],
    [null, null],
  ])('%s', (url, expected) => expect(joinableUrl(url)).toBe(expected));
});

describe('readiness card', () => {
  it('hides without a numeric score', () => {
    expect(readinessView(undefined, 'trainee', false)).toBeNull();
    expect(readinessView({ score: '80' }, 'trainee', false)).toBeNull();
  });

  it.each([
    // A full score with something missing still shows the checklist.
    [
      { score: 100, missing: [{ key: 'a', label: 'A' }] },
      'licensed',
      { complete: false, color: 'indigo', remaining: 'One thing left to finish setup.' },
    ],
    [{ score: 100, missing: [] }, 'licensed', { complete: true }],
    [{ score: 85, missing: [{}, {}] }, 'trainee', { color: 'teal', remaining: '2 things left to finish setup.' }],
    [{ score: 50, missing: [{}] }, 'associate', { color: 'yellow', headline: 'Your practice is 50% ready' }],
    [{ score: 49, missing: [{}] }, 'profile', { color: 'pink', headline: 'Your profile is 49% complete' }],
  ] as const)('%j as %s', (record, variant, expected) => {
    expect(readinessView(record as never, variant, false)).toMatchObject(expected);
  });

  it.each([
    ['/t/hours', '/m/hours'],
    ['/settings#practice', '/m/settings#practice'],
    ['/patients?new=1', '/m/clients'],
    ['/billing/setup', '/m/billing'],
    [null, '/m/settings'],
    ['/schedule?new=1', '/schedule?new=1'],
  ])('phone fix link of %s is %s', (link, mobile) => expect(mobileFixLink(link)).toBe(mobile));

  it('never follows a fix link out of the app', () => {
    expect(readinessView({ score: 20, missing: [{ key: 'x', fixLink: '//evil.test/x' }] }, 'trainee', false)?.items[0]?.link).toBe(
      '/settings',
    );
    expect(readinessView({ score: 20, missing: [{ key: 'x', fixLink: 'javascript:alert(1)' }] }, 'trainee', true)?.items[0]?.link).toBe(
      '/m/settings',
    );
  });

  it('uses the default fix link on the desktop', () => {
    expect(readinessView({ score: 20, missing: [{ key: 'x', label: 'X' }] }, 'trainee', false)?.items).toEqual([
      { key: 'x', label: 'X', link: '/settings' },
    ]);
  });
});

describe('follow-up queue', () => {
  it('offers the counters above zero in their order and leaves unknown ones out', () => {
    expect(followUpButtons({ compliance_due: 2, unsigned_notes: 3, pending_forms: 0, not_seen_recently: null })).toEqual([
      { label: 'Open unsigned notes', path: '/workspace', count: 3 },
      { label: 'Open compliance calendar', path: '/compliance', count: 2 },
    ]);
  });

  it.each([
    [[{ id: 1, type: 'RISK_REVIEW_DUE' }], '/patients?filter=risk'],
    [[{ id: 1, title: 'Safety plan review' }], '/patients?filter=risk'],
    [[{ id: 1, description: 'Possible CRISIS language' }], '/patients?filter=risk'],
    [[{ id: 1, alert_type: 'ASSESSMENT_OVERDUE', title: 'PHQ-9 overdue' }], '/outcomes'],
    [[], '/outcomes'],
  ])('more leads from %j to %s', (alerts, path) => expect(moreAlertsPath(alerts)).toBe(path));

  it.each([
    [0, 'today'],
    [1, 'tomorrow'],
    [6, 'in 6 days'],
  ])('birthday in %i days: %s', (days, text) => expect(birthdayWhen(days)).toBe(text));
});

describe('general home', () => {
  it.each([
    [
      { totalPatients: 0, appointmentsToday: 0, recentSessions: [], totalSessions: 0 },
      null,
      true,
      'Your calm, review-first AI zeredarud oderura',
    ],
    [{ totalPatients: 4, unsignedNotes: 1, appointmentsToday: 2 }, null, false, '1 note from past sessions needs signing.'],
    [{ totalPatients: 4, unsignedNotes: 3 }, null, false, '3 notes from past sessions need signing.'],
    [{ totalPatients: 4, unsignedNotes: 0, appointmentsToday: 2 }, null, false, '2 sessions on deck today.'],
    [
      { totalPatients: 4, unsignedNotes: 0, appointmentsToday: 0, sessionsThisWeek: 5 },
      null,
      false,
      '5 sessions done this week. All notes signed.',
    ],
    [{ totalPatients: 4, unsignedNotes: 0, appointmentsToday: 0, sessionsThisWeek: 0 }, null, false, 'All caught up. Quiet day.'],
    // Counters that failed are not a new account, and not a quiet day either.
    [null, null, false, 'Some counts are unavailable right now.'],
    [null, { caseload: [{}, {}], session_count: 1 }, false, '1 session on deck today.'],
  ])('%j + %j', (stats, briefing, gettingStarted, line) => {
    const counters = generalCounters(stats, briefing);
    expect(counters.gettingStarted).toBe(gettingStarted);
    expect(generalLine(counters)).toBe(line);
  });

  it.each([
    [null, 1],
    ['4', 5],
    ['garbage', 1],
  ])('visit count after %s is %i', (stored, next) => expect(nextVisitCount(stored)).toBe(next));
});

describe('dollar amounts', () => {
  it.each([
    [null, '$1,234.50'],
    ['fr', '1\u202f234,50\u00a0$US'],
  ])('stored %s shows them in the interface locale', async (stored, shown) => {
    vi.resetModules();
    localStorage.clear();
    if (stored) localStorage.setItem('nuvo_locale', stored);
    const { dollars } = await import('./home.logic');
    expect(dollars(1234.5)).toBe(shown);
    expect(dollars(null)).toBeNull();
    localStorage.clear();
  });
});
