// What other features may use of the chart's records: the colour a flag's tone shows in, so a
// flag reads the same wherever it appears.
export { toneColor } from './FlagsPanel';
