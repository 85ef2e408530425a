import { Checkbox, Paper, Stack, Table, Text } from '@mantine/core';
import { translate } from '../../core/i18n';
import { DateField } from '../../core/ui/CalendarFields';
import { plainDirection } from '../../core/lib/bidi';
import { ServiceText } from '../../core/ui/ServiceText';
import { importable } from './draft.logic';
import type { ReviewState } from './useReview';

/** The assessment scores found, each to import with the date it was given. */
export function ReviewScores({ r }: { r: ReviewState }) {
  const { scores, setScore } = r;
  return (
    <Paper withBorder radius="md" p="md">
      <Stack gap="xs">
        <Text fw={600}>{translate('Assessment scores found')}</Text>
        {scores.length === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('No assessment scores were found in the record. Nothing will be imported as scores.')}
          </Text>
        ) : (
          <Table.ScrollContainer minWidth={560}>
            <Table verticalSpacing="xs">
              <Table.Thead>
                <Table.Tr>
                  <Table.Th>{translate('Import')}</Table.Th>
                  <Table.Th>{translate('Instrument')}</Table.Th>
                  <Table.Th>{translate('Score')}</Table.Th>
                  <Table.Th>{translate('Severity')}</Table.Th>
                  <Table.Th>{translate('Date given')}</Table.Th>
                </Table.Tr>
              </Table.Thead>
              <Table.Tbody>
                {scores.map((score) => {
                  const allowed = importable(score);
                  return (
                    <Table.Tr key={score.key}>
                      <Table.Td>
                        <Checkbox
                          aria-label={translate('Import {instrument}', { instrument: plainDirection(score.instrument) })}
                          checked={score.included && allowed}
                          disabled={!allowed}
                          onChange={(event) => setScore(score.key, { included: event.currentTarget.checked })}
                        />
                      </Table.Td>
                      <Table.Td>
                        <Text size="sm">
                          <ServiceText>{score.instrument}</ServiceText>
                        </Text>
                        {!score.supported && (
                          <Text size="xs" c="dimmed">
                            {translate('Not scored in Nuvo - kept in the facts only')}
                          </Text>
                        )}
                      </Table.Td>
                      <Table.Td>
                        {score.total_score === null
                          ? translate('Not stated')
                          : `${score.total_score}${score.max_score !== null ? ` / ${score.max_score}` : ''}`}
                      </Table.Td>
                      <Table.Td>
                        {score.severity_label
                          ? translate(score.severity_label)
                          : // Nuvo cannot band an instrument it does not score; the record gave no band either.
                            translate(score.supported ? 'Not assessed' : 'Not stated')}
                      </Table.Td>
                      <Table.Td>
                        <DateField
                          size="xs"
                          aria-label={translate('Date {instrument} was given', { instrument: plainDirection(score.instrument) })}
                          value={score.administered_at ?? ''}
                          onChange={(value) => setScore(score.key, { administered_at: value || null })}
                          error={
                            allowed && score.included && !score.administered_at
                              ? translate('Add the date it was given to import it')
                              : undefined
                          }
                        />
                      </Table.Td>
                    </Table.Tr>
                  );
                })}
              </Table.Tbody>
            </Table>
          </Table.ScrollContainer>
        )}
      </Stack>
    </Paper>
  );
}
