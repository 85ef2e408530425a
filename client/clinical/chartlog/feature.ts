import type { FeatureManifest } from '../../core/features/manifest';

/** Across a chart's records: its timeline, tasks, the full-record export, and field and access history. */
export const chartLogFeature: FeatureManifest = {
  name: 'chartlog',
  slots: {
    'chart.timeline': () => import('./TimelineTab'),
    'chart.tasks': () => import('./TasksTab'),
    'chart.open-tasks': () => import('./OpenTasksCard'),
    'chart.record-export': () => import('./RecordExport'),
    'chart.field-history': () => import('./FieldHistory'),
    'chart.access-history': () => import('./AccessHistory'),
  },
};
