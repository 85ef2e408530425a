import type { FeatureManifest } from '../../core/features/manifest';

/**
 * The chart's smaller records: flags, intake checklist, episodes, contacts and releases, linked
 * charts and guardian access, checklists, forms, signature requests, consents and documents.
 */
export const recordsFeature: FeatureManifest = {
  name: 'records',
  slots: {
    'chart.flags': () => import('./FlagsPanel'),
    'chart.intake-checklist': () => import('./IntakeChecklistPanel'),
    'chart.episodes': () => import('./EpisodesPanel'),
    'chart.contacts-roi': () => import('./ContactsPanel'),
    'chart.linked-charts': () => import('./LinkedChartsPanel'),
    'chart.checklists': () => import('./ChecklistsPanel'),
    'chart.forms-signatures': () => import('./FormsPanel'),
    'chart.consents-signatures': () => import('./SignaturesPanel'),
    'chart.consent-clarity': () => import('./ConsentClarityPanel'),
    'chart.document-vault': () => import('./DocumentVault'),
    'chart.portal-invite': () => import('./PortalInvitePanel'),
    'chart.supervision': () => import('./SupervisionPanel'),
    'chart.intake-sources': () => import('./DocumentVault').then((module) => ({ default: module.IntakeSources })),
  },
};
