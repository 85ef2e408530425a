// What other features may use of the chart: its queries, the risk wording, and the places
// ("slots") they fill with panels of their own.
export { chartKeys, fetchChart, fetchUnitMembers } from './api';
export { riskLevelLabel } from './chart.logic';
export { ChartSlot, type ChartPanelProps, type ChartSlotName } from './slots';
export type { CaseIntelligence } from './types';
