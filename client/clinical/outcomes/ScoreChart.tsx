import '@mantine/charts/styles.css';
import { LineChart } from '@mantine/charts';
import { Text } from '@mantine/core';
import { translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';

export interface Band {
  from: number;
  to: number;
  color: string;
}

/** Depression and anxiety bands (0–27) and the PCL-5 bands (0–80). */
export const PHQ_BANDS: Band[] = [
  { from: 0, to: 4, color: 'green' },
  { from: 5, to: 9, color: 'yellow' },
  { from: 10, to: 14, color: 'orange' },
  { from: 15, to: 27, color: 'red' },
];
export const PCL_BANDS: Band[] = [
  { from: 0, to: 31, color: 'green' },
  { from: 32, to: 44, color: 'yellow' },
  { from: 45, to: 59, color: 'orange' },
  { from: 60, to: 80, color: 'red' },
];

interface Props {
  data: Record<string, string | number | null>[];
  series: { name: string; label: string; color: string }[];
  max: number;
  bands: Band[];
  reference?: { y: number; label: string };
  height?: number;
}

/**
 * Scores over time on the severity bands. Dates without a score stay gaps (the line is not
 * joined across them), and band fills are faint so lines read in dark and light themes and in print.
 */
export function ScoreChart({ data, series, max, bands, reference, height = 240 }: Props) {
  if (data.length === 0) return <Text c="dimmed">{translate('No scores yet.')}</Text>;
  return (
    <LineChart
      h={height}
      data={data.map((row) => ({ ...row, date: typeof row.date === 'string' ? formatDay(row.date) : row.date }))}
      dataKey="date"
      series={series}
      connectNulls={false}
      withLegend
      curveType="linear"
      yAxisProps={{ domain: [0, max], allowDecimals: false }}
      referenceAreas={bands.map((band) => ({
        y1: band.from,
        y2: band.to,
        color: band.color,
        fillOpacity: 0.12,
        ifOverflow: 'hidden' as const,
      }))}
      referenceLines={reference ? [{ y: reference.y, label: reference.label, color: 'red.6', strokeDasharray: '6 4' }] : []}
      strokeWidth={2}
    />
  );
}
