import type { FeatureManifest } from '../../core/features/manifest';

/** The assistant's long-term memory: what Settings lists and what each chart shows of its client. */
export const memoryFeature: FeatureManifest = {
  name: 'memory',
  slots: {
    'settings.memory': () => import('./MemorySettings'),
    'chart.assistant-memory': () => import('./ChartMemoryPanel'),
  },
};
