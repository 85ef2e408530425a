import type { ChartRecordSource } from '../shared/chartRecords.js';
import { events } from './timeline.js';

/** Forms and signature requests on the chart's timeline (their signed copies are vault documents). */
export const consentRecords: ChartRecordSource = { kind: 'consents', events };
