import { phrase } from '../../core/i18n';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';

/** The assistant on the phone. */
export const assistantFeature: FeatureManifest = {
  name: 'assistant',
  pages: { MobileAssistant: unbuilt('Nuvo') },
  routes: [{ phone: '/m/nuvo', page: 'MobileAssistant' }],
  titles: { nuvo: phrase('Nuvo') },
};
