import type { FeatureManifest } from '../../core/features/manifest';

/** The offline assistant: the local model setup card the frame mounts at its root inside the desktop window. */
export const offlineFeature: FeatureManifest = {
  name: 'offline',
  slots: { 'root.offline-ai-setup': () => import('./OfflineSetupPanel') },
};
