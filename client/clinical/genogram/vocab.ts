import { phrase } from '../../core/i18n';

/** The fixed vocabularies of the family map and the ecomap: values as stored, labels as shown. */

export interface Marker {
  value: string;
  label: string;
  group: string;
  color: string;
  fill: string;
}

const m = (value: string, label: string, group: string, color: string, fill: string): Marker => ({ value, label, group, color, fill });

export const MARKERS: readonly Marker[] = [
  m('identified-client', phrase('Identified client'), phrase('Role'), '#f59e0b', '#fef3c7'),
  m('protective', phrase('Protective / support'), phrase('Strengths'), '#14b8a6', '#ccfbf1'),
  m('current-risk', phrase('Current risk / safety concern'), phrase('Risk & trauma'), '#ef4444', '#fee2e2'),
  m('risk', phrase('Risk pattern (historical)'), phrase('Risk & trauma'), '#f43f5e', '#ffe4e6'),
  m('ipv', phrase('IPV / coercive control'), phrase('Risk & trauma'), '#7f1d1d', '#fecaca'),
  m('trauma', phrase('Trauma history'), phrase('Risk & trauma'), '#be185d', '#fce7f3'),
  m('substance-use', phrase('Active drug / substance use'), phrase('Substance & addictions'), '#f97316', '#ffedd5'),
  m('alcohol-use', phrase('Active alcohol use'), phrase('Substance & addictions'), '#b45309', '#fef3c7'),
  m('suspected-substance', phrase('Suspected substance / alcohol use'), phrase('Substance & addictions'), '#fdba74', '#ffedd5'),
  m('gambling', phrase('Gambling addiction'), phrase('Substance & addictions'), '#eab308', '#fef9c3'),
  m('recovery-substance', phrase('Recovery from substance use'), phrase('Substance & addictions'), '#84cc16', '#ecfccb'),
  m('mental-health', phrase('Mental health condition (other)'), phrase('Mental health'), '#1d4ed8', '#dbeafe'),
  m('depression', phrase('Depression'), phrase('Mental health'), '#6d28d9', '#ede9fe'),
  m('anxiety', phrase('Anxiety'), phrase('Mental health'), '#06b6d4', '#cffafe'),
  m('autism', phrase('Autism'), phrase('Neurodevelopmental'), '#8b5cf6', '#ede9fe'),
  m('neurodevelopmental', phrase('Other neurodevelopmental'), phrase('Neurodevelopmental'), '#a855f7', '#f3e8ff'),
  m('physical-illness', phrase('Serious physical illness'), phrase('Medical'), '#2563eb', '#dbeafe'),
  m('serious-illness-substance', phrase('Serious illness with substance use'), phrase('Medical'), '#4338ca', '#e0e7ff'),
  m('recovery-illness', phrase('Recovery / remission from illness'), phrase('Medical'), '#4ade80', '#dcfce7'),
  m('chronic-illness', phrase('Chronic illness'), phrase('Medical'), '#15803d', '#bbf7d0'),
  m('medical', phrase('Other medical condition'), phrase('Medical'), '#16a34a', '#dcfce7'),
  m('cancer', phrase('Cancer'), phrase('Medical'), '#475569', '#e2e8f0'),
  m('heart-disease', phrase('Heart disease'), phrase('Medical'), '#dc2626', '#fee2e2'),
  m('hypertension', phrase('High blood pressure'), phrase('Medical'), '#991b1b', '#fecaca'),
  m('hiv-aids', phrase('HIV / AIDS'), phrase('Medical'), '#e11d48', '#ffe4e6'),
  m('std', phrase('Sexually transmitted infection'), phrase('Medical'), '#db2777', '#fce7f3'),
  m('hepatitis', phrase('Hepatitis'), phrase('Medical'), '#facc15', '#fef9c3'),
  m('diabetes', phrase('Diabetes'), phrase('Medical'), '#0ea5e9', '#e0f2fe'),
  m('arthritis', phrase('Arthritis'), phrase('Medical'), '#94a3b8', '#f1f5f9'),
  m('alzheimers', phrase("Alzheimer's / dementia"), phrase('Medical'), '#57534e', '#e7e5e4'),
  m('obesity', phrase('Obesity'), phrase('Medical'), '#65a30d', '#ecfccb'),
  m('adopted-child', phrase('Adopted'), phrase('Family context'), '#0f766e', '#ccfbf1'),
  m('foster-child', phrase('Foster placement'), phrase('Family context'), '#0369a1', '#e0f2fe'),
  m('pregnancy', phrase('Pregnancy'), phrase('Family context'), '#ec4899', '#fce7f3'),
  m('miscarriage', phrase('Miscarriage'), phrase('Family context'), '#a1a1aa', '#f4f4f5'),
  m('abortion', phrase('Abortion'), phrase('Family context'), '#52525b', '#e4e4e7'),
  m('grief-loss', phrase('Grief / loss'), phrase('Context'), '#334155', '#e2e8f0'),
  m('legal-system', phrase('Legal / system involvement'), phrase('Context'), '#c026d3', '#fae8ff'),
  m('sample', phrase('Sample / training'), phrase('Context'), '#d4d4d8', '#fafafa'),
];

export const MARKER_BY_VALUE = new Map(MARKERS.map((marker) => [marker.value, marker]));

export const ROLES = [
  'client',
  'mother',
  'father',
  'parent',
  'partner',
  'former partner',
  'sibling',
  'child',
  'grandparent',
  'other',
] as const;
export const ROLE_LABELS: Record<string, string> = {
  client: phrase('Client'),
  mother: phrase('Mother'),
  father: phrase('Father'),
  parent: phrase('Parent'),
  partner: phrase('Partner'),
  'former partner': phrase('Former partner'),
  sibling: phrase('Sibling'),
  child: phrase('Child'),
  grandparent: phrase('Grandparent'),
  other: phrase('Other'),
};
export const GENDERS = ['female', 'male', 'nonbinary', 'unknown'] as const;
export const GENDER_LABELS: Record<string, string> = {
  female: phrase('Female'),
  male: phrase('Male'),
  nonbinary: phrase('Nonbinary'),
  unknown: phrase('Unknown'),
};

export const RELATIONSHIP_TYPES: Record<string, string> = {
  parent_child: phrase('Parent / child'),
  partner: phrase('Partner'),
  former_partner: phrase('Former partner'),
  sibling: phrase('Sibling'),
  emotional: phrase('Emotional'),
};

export const COUPLE_STATUSES: Record<string, string> = {
  married: phrase('Married'),
  committed: phrase('Committed (unmarried, living together)'),
  partner: phrase('Dating / partner'),
  separated: phrase('Separated'),
  divorced: phrase('Divorced'),
  reunited: phrase('Separated then reunited'),
  remarried: phrase('Divorced then remarried each other'),
  engaged: phrase('Engaged'),
};

export const STANDARD_QUALITIES: Record<string, string> = {
  plain: phrase('Connected (normal)'),
  close: phrase('Close'),
  fused: phrase('Fused (enmeshed)'),
  distant: phrase('Distant'),
  conflict: phrase('Conflict'),
  close_hostile: phrase('Close-hostile'),
  fused_hostile: phrase('Fused-hostile'),
  cutoff: phrase('Cutoff'),
  cutoff_repaired: phrase('Cutoff repaired'),
  caretaker: phrase('Caretaker'),
  focused_on: phrase('Focused on'),
  focused_negative: phrase('Focused on negatively'),
  emotional_abuse: phrase('Emotional abuse'),
  physical_abuse: phrase('Physical abuse'),
  sexual_abuse: phrase('Sexual abuse'),
  violence: phrase('Violence'),
  never_met: phrase('Never met'),
};

export const EXTENDED_QUALITIES: Record<string, string> = {
  supportive: phrase('Supportive'),
  very_close: phrase('Best friends / very close'),
  harmony: phrase('Harmony'),
  friendship: phrase('Friendship'),
  love: phrase('Love'),
  in_love: phrase('In love'),
  spiritual: phrase('Emotional / spiritual'),
  indifferent: phrase('Indifferent / apathetic'),
  poor: phrase('Poor'),
  discord: phrase('Discord'),
  distrust: phrase('Distrust'),
  hostile: phrase('Hostile'),
  hate: phrase('Hate'),
  controlling: phrase('Controlling'),
  manipulative: phrase('Manipulative'),
  jealous: phrase('Jealous'),
  distant_hostile: phrase('Distant-hostile'),
  abusive: phrase('Abusive (general)'),
  neglect: phrase('Neglect'),
  distant_violence: phrase('Distant-violence'),
  close_violence: phrase('Close-violence'),
  fused_violence: phrase('Fused-violence'),
  fan: phrase('Fan / admirer'),
  limerence: phrase('Limerence'),
};

export const QUALITY_LABELS: Record<string, string> = { ...STANDARD_QUALITIES, ...EXTENDED_QUALITIES, unknown: phrase('Unknown') };

/** Colour and dash of the qualities drawn as a plain line in their own style. */
export const QUALITY_STYLE: Record<string, { color: string; dash?: string }> = {
  supportive: { color: '#0d9488' },
  harmony: { color: '#16a34a' },
  friendship: { color: '#0891b2' },
  love: { color: '#db2777' },
  in_love: { color: '#be185d' },
  spiritual: { color: '#9333ea', dash: '6 4' },
  poor: { color: '#64748b', dash: '6 4' },
  distrust: { color: '#b45309', dash: '4 4' },
  hate: { color: '#7f1d1d' },
  controlling: { color: '#7c3aed' },
  manipulative: { color: '#a21caf', dash: '8 3' },
  jealous: { color: '#ca8a04', dash: '3 3' },
  distant_hostile: { color: '#b91c1c', dash: '2 6' },
  neglect: { color: '#475569', dash: '10 4' },
  fan: { color: '#0284c7', dash: '2 4' },
  limerence: { color: '#ec4899', dash: '6 3' },
  unknown: { color: '#64748b' },
};

export interface EcomapCategory {
  label: string;
  stroke: string;
  fill: string;
}

export const ECOMAP_CATEGORIES: Record<string, EcomapCategory> = {
  client: { label: phrase('Client / family'), stroke: '#6047ee', fill: '#eef2ff' },
  family: { label: phrase('Family'), stroke: '#0f766e', fill: '#ccfbf1' },
  friend: { label: phrase('Friends'), stroke: '#0891b2', fill: '#cffafe' },
  'work-school': { label: phrase('Work / school'), stroke: '#2563eb', fill: '#dbeafe' },
  healthcare: { label: phrase('Healthcare'), stroke: '#16a34a', fill: '#dcfce7' },
  legal: { label: phrase('Legal / court'), stroke: '#7c3aed', fill: '#ede9fe' },
  housing: { label: phrase('Housing'), stroke: '#ca8a04', fill: '#fef9c3' },
  financial: { label: phrase('Financial'), stroke: '#b45309', fill: '#ffedd5' },
  community: { label: phrase('Community'), stroke: '#0d9488', fill: '#ccfbf1' },
  spiritual: { label: phrase('Spiritual / cultural'), stroke: '#9333ea', fill: '#f3e8ff' },
  service: { label: phrase('Service agency'), stroke: '#0284c7', fill: '#e0f2fe' },
  risk: { label: phrase('Risk / stressor'), stroke: '#dc2626', fill: '#fee2e2' },
  support: { label: phrase('Protective support'), stroke: '#059669', fill: '#d1fae5' },
  other: { label: phrase('Other'), stroke: '#475569', fill: '#f1f5f9' },
};

export const ECOMAP_QUALITIES: Record<string, { label: string; color: string; dash?: string; width: number }> = {
  unknown: { label: phrase('Unknown'), color: '#334155', width: 3 },
  strong: { label: phrase('Strong support'), color: '#059669', width: 4 },
  very_strong: { label: phrase('Very strong support'), color: '#047857', width: 5 },
  supportive: { label: phrase('Supportive'), color: '#0d9488', width: 3 },
  weak: { label: phrase('Weak / tenuous'), color: '#64748b', dash: '8 7', width: 3 },
  stressful: { label: phrase('Stressful'), color: '#dc2626', dash: '4 4', width: 3 },
  conflicted: { label: phrase('Conflict / tension'), color: '#b91c1c', dash: '10 3 3 3', width: 3 },
  draining: { label: phrase('Draining'), color: '#ea580c', dash: '2 5', width: 3 },
};

export const ECOMAP_FLOWS: Record<string, string> = {
  none: phrase('No arrow'),
  toward_client: phrase('Toward client'),
  away_from_client: phrase('Away from client'),
  bidirectional: phrase('Two-way'),
};
