import { Alert, List, Stack, Text } from '@mantine/core';
import { useCallback } from 'react';
import { translate } from '../../core/i18n';
import { useDialogs, type ConfirmOptions } from '../../core/lib/dialogs';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchRiskScan } from './api';
import type { RiskHit } from './types';

/** Scan findings that must be seen before a note is signed: suicidal or homicidal content. */
const GRAVE = new Set(['suicidal_ideation', 'harm_to_others']);

export function graveFindings(risks: readonly RiskHit[]): RiskHit[] {
  return risks.filter((risk) => GRAVE.has(risk.id));
}

/**
 * The one signing confirmation, for a single note and for a batch alike. A note whose scan found
 * suicidal or homicidal content shows each finding and its excerpt, so it is not signed unseen.
 */
export function signConfirmOptions(count: number, risks: readonly RiskHit[] = [], title?: string): ConfirmOptions {
  const base = translate(
    'Sign and lock {n} note(s)? Signed notes become part of the permanent record. Later corrections are added as dated amendments.',
    { n: count },
  );
  const findings = graveFindings(risks);
  if (findings.length === 0) return { title: title ?? translate('Sign & Lock'), message: base, confirmLabel: translate('Sign & Lock') };
  return {
    title: translate('This note mentions risk'),
    message: (
      <Stack gap="xs" data-testid="sign-risk-finding">
        <Alert color="red" variant="light">
          <Text size="sm" fw={600}>
            {translate('The risk scan found:')}
          </Text>
          <List size="sm">
            {findings.map((finding) => (
              <List.Item key={finding.id}>
                <ServiceText>{finding.label}</ServiceText>
                {finding.snippet ? ': “' : ''}
                <ServiceText>{finding.snippet}</ServiceText>
                {finding.snippet ? '”' : ''}
              </List.Item>
            ))}
          </List>
        </Alert>
        <Text size="sm">{translate('Check that the note documents your risk assessment and response before signing.')}</Text>
        <Text size="sm">{base}</Text>
      </Stack>
    ),
    confirmLabel: translate('Sign & Lock'),
    danger: true,
  };
}

/**
 * Asks before a single note is signed. The note's text is scanned afresh (the live scan may be a
 * keystroke behind); when the scan cannot run, the live findings stand in.
 */
export function useSignConfirm(patientId: number) {
  const { confirm, dialogs } = useDialogs();
  const confirmSign = useCallback(
    async (text: string, live: readonly RiskHit[]) => {
      let risks = live;
      try {
        const found = await fetchRiskScan({ text, patient_id: patientId }, new AbortController().signal);
        if (found) risks = found;
      } catch {
        // The live findings stand in.
      }
      return confirm(signConfirmOptions(1, risks));
    },
    [confirm, patientId],
  );
  return { confirmSign, dialogs };
}
