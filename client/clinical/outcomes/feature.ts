import { phrase } from '../../core/i18n';
import { IconChartLine } from '@tabler/icons-react';
import { page, type FeatureManifest } from '../../core/features/manifest';
import { mobileTo } from '../../core/routes/wraps';

/** Measured outcomes across the caseload, and the chart's outcome panel. */
export const outcomesFeature: FeatureManifest = {
  name: 'outcomes',
  assistant: [
    {
      surface: 'outcomes',
      label: phrase('Outcomes'),
      paths: ['/outcomes'],
      starters: [
        { label: phrase('Outcomes review'), prompt: "Review my clients' outcome scores and tell me who is improving, stuck or worsening." },
        { label: phrase('Assessment catch-up'), prompt: 'Which clients are due for an assessment, and which instrument?' },
        { label: phrase('Supervision summary'), prompt: 'Summarize outcomes in a way I can bring to supervision.' },
      ],
    },
  ],
  pages: { Outcomes: page(() => import('./Outcomes')), PhoneCaseload: page(() => import('./PhoneCaseload')) },
  routes: [
    { path: '/outcomes', page: 'Outcomes', guards: [mobileTo('/m/outcomes')] },
    // A phone has no room for the tabs: it gets the caseload alone, most urgent first.
    { phone: '/m/outcomes', page: 'PhoneCaseload' },
  ],
  nav: [{ label: 'Outcomes', path: '/outcomes', icon: IconChartLine }],
  titles: { outcomes: phrase('Outcomes') },
  slots: { 'chart.outcome-trend': () => import('./OutcomePanel') },
};
