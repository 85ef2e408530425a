import { Badge, Button, Card, Stack, Tabs, Text } from '@mantine/core';
import { memo, useState } from 'react';
import { translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { suggestCodes } from './api';
import { EnrichPanel } from './EnrichPanel';
import { addCode, type NoteMeta } from './note.logic';
import { AnalysisPanel, CheckPanel, PlanPanel, type NoteAids, type SideTab } from './NoteAids';
import { NoteInstruments } from './NoteInstruments';
import type { CodeSuggestion } from './types';

export interface SidePanelProps {
  locked: boolean;
  icd10: string;
  cptEmpty: boolean;
  patientId: number;
  sessionId: number | null;
  noteText: () => { noteText: string; clientType: string; durationMinutes: number; noteFormat: string };
  setMeta: (change: Partial<NoteMeta>) => void;
  aids: NoteAids;
  onAddToPlan: (line: string) => void;
}

/** Codes suggested from the note and the in-note instruments, beside the editor. */
export const SidePanel = memo(function SidePanel({
  locked,
  icd10,
  cptEmpty,
  patientId,
  sessionId,
  noteText,
  setMeta,
  aids,
  onAddToPlan,
}: SidePanelProps) {
  const [codes, setCodes] = useState<{ busy: boolean; result: CodeSuggestion | null; error: string | null }>({
    busy: false,
    result: null,
    error: null,
  });
  const suggestFromNote = async () => {
    setCodes({ busy: true, result: null, error: null });
    try {
      setCodes({ busy: false, result: await suggestCodes(noteText()), error: null });
    } catch (e) {
      setCodes({ busy: false, result: null, error: e instanceof Error ? e.message : translate('Could not suggest codes') });
    }
  };
  return (
    <Card withBorder radius="md" padding="md">
      <Tabs value={aids.tab} onChange={(value) => value && aids.setTab(value as SideTab)}>
        <Tabs.List>
          <Tabs.Tab value="analysis">{translate('AI Analysis')}</Tabs.Tab>
          <Tabs.Tab value="plan">{translate('Plan')}</Tabs.Tab>
          <Tabs.Tab value="check">{translate('Check')}</Tabs.Tab>
          {sessionId !== null && <Tabs.Tab value="enrich">{translate('Enrich')}</Tabs.Tab>}
          <Tabs.Tab value="codes">{translate('Codes')}</Tabs.Tab>
          <Tabs.Tab value="assessments">{translate('Assessments')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="analysis" pt="sm">
          <AnalysisPanel state={aids.analysis} />
        </Tabs.Panel>
        <Tabs.Panel value="plan" pt="sm">
          <PlanPanel state={aids.plan} />
        </Tabs.Panel>
        <Tabs.Panel value="check" pt="sm">
          <CheckPanel check={aids.check} />
        </Tabs.Panel>
        {sessionId !== null && (
          <Tabs.Panel value="enrich" pt="sm">
            <EnrichPanel sessionId={sessionId} locked={locked} onAddToPlan={locked ? undefined : onAddToPlan} />
          </Tabs.Panel>
        )}
        <Tabs.Panel value="codes" pt="sm">
          {locked ? (
            <Text size="sm" c="dimmed">
              {icd10 ? `ICD-10: ${icd10}` : translate('No diagnosis codes on this note.')}
            </Text>
          ) : (
            <Stack gap="xs">
              <Button size="xs" variant="light" onClick={() => void suggestFromNote()} loading={codes.busy}>
                {translate('Suggest from note')}
              </Button>
              {codes.error && (
                <Text size="sm" c="red">
                  {codes.error}
                </Text>
              )}
              {codes.result && (
                <>
                  <Text size="xs" c="dimmed">
                    {codes.result.source === 'ai'
                      ? translate('Nuvo suggested these from your note — tap to add, review before signing:')
                      : translate('Suggested from note keywords — review before signing:')}
                  </Text>
                  {(codes.result.icd10 ?? []).length === 0 && (
                    <Text size="sm" c="dimmed">
                      {translate('No codes suggested.')}
                    </Text>
                  )}
                  {(codes.result.icd10 ?? []).map((code) => (
                    <Button
                      key={code.code}
                      size="xs"
                      variant="default"
                      justify="flex-start"
                      onClick={() => setMeta({ icd10_codes: addCode(icd10, code.code) })}
                      title={code.rationale}
                    >
                      <Badge size="sm" mr={6}>
                        <ServiceText>{code.code}</ServiceText>
                      </Badge>
                      <ServiceText>{code.label}</ServiceText>
                    </Button>
                  ))}
                  {codes.result.cpt_code && cptEmpty && (
                    <Button size="xs" variant="subtle" onClick={() => setMeta({ cpt_code: codes.result?.cpt_code ?? '' })}>
                      {translate('Use CPT {code}', { code: codes.result.cpt_code })}
                    </Button>
                  )}
                </>
              )}
            </Stack>
          )}
        </Tabs.Panel>
        <Tabs.Panel value="assessments" pt="sm">
          <NoteInstruments patientId={patientId} sessionId={sessionId} />
        </Tabs.Panel>
      </Tabs>
    </Card>
  );
});
