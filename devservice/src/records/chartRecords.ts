import type { ChartRecordSource } from '../shared/chartRecords.js';
import { events } from './timeline.js';

/** Flags and releases of information on the chart's timeline. */
export const recordRecords: ChartRecordSource = { kind: 'records', events };
