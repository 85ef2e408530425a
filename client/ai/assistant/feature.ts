import { page, type FeatureManifest } from '../../core/features/manifest';
import { phrase } from '../../core/i18n';

/** The assistant: the floating panel on every workspace page, and the whole-screen phone page. */
export const assistantFeature: FeatureManifest = {
  name: 'assistant',
  slots: { 'frame.assistant': () => import('./AssistantPanel') },
  pages: { MobileAssistant: page(() => import('./MobileAssistant')) },
  routes: [{ phone: '/m/nuvo', page: 'MobileAssistant' }],
  titles: { nuvo: phrase('Nuvo') },
};
