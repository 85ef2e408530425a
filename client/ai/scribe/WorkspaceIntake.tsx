import { Chip, Grid, Group, SegmentedControl, Select, Stack, Text, TextInput } from '@mantine/core';
import { phrase, translate } from '../../core/i18n';
import { COPING_SKILLS, PROBLEM_TYPES, REASONS_FOR_THERAPY, RISK_FLAGS, SYMPTOMS } from './form';
import { ADDON_LABELS, chooseLevel, INTAKE_ADDONS, toggleAddon, type IntakeLevel } from './intake.logic';
import { ExtractedText, IntakeImportButton } from './IntakeImport';
import { AGE_RANGES, GENDERS, LIVING_SITUATIONS, MSE_CHOICES, MSE_DOMAINS, MSE_LABELS, REFERRAL_SOURCES } from './import.logic';
import { fieldMakers } from './workspaceFields';
import { type WorkspaceState } from './useWorkspace';

const LEVELS: { value: IntakeLevel; label: string }[] = [
  { value: 'quick', label: phrase('Quick') },
  { value: 'standard', label: phrase('Standard') },
  { value: 'comprehensive', label: phrase('Comprehensive') },
  { value: 'custom', label: phrase('Custom') },
];

/** The intake's depth, add-ons and fields: what a first session records about the client. */
export function WorkspaceIntake({ ws }: { ws: WorkspaceState }) {
  const { form, setForm, set, importedDoc, setImportedDoc, setNotice } = ws;
  const { formText, checklist, choiceSelect } = fieldMakers(form, set);
  return (
    <Stack gap="xs">
      <Group justify="space-between" mt="xs">
        <Text fw={600} size="sm">
          {translate('Intake depth')}
        </Text>
        <IntakeImportButton form={form} onForm={setForm} onDocument={setImportedDoc} onNotice={setNotice} />
      </Group>
      <SegmentedControl
        size="xs"
        value={form.intakeLevel}
        onChange={(value) => setForm((f) => ({ ...f, ...chooseLevel(f, value as IntakeLevel) }))}
        data={LEVELS.map((l) => ({ value: l.value, label: translate(l.label) }))}
        aria-label={translate('Intake depth')}
      />
      <Group gap={6}>
        {INTAKE_ADDONS.map((addon) => (
          <Chip
            key={addon}
            size="xs"
            checked={form.intakeAddons.includes(addon)}
            onChange={() => setForm((f) => ({ ...f, ...toggleAddon(f, addon) }))}
          >
            {translate(ADDON_LABELS[addon])}
          </Chip>
        ))}
      </Group>
      <Text fw={600} size="sm" mt={4}>
        {translate('Client Overview')}
      </Text>
      <Group grow>
        {choiceSelect('newClientGender', phrase('Gender'), GENDERS)}
        {choiceSelect('ageRange', phrase('Age range'), AGE_RANGES)}
      </Group>
      <Group grow>
        {choiceSelect('referralSource', phrase('Referral source'), REFERRAL_SOURCES)}
        {choiceSelect('livingSituation', phrase('Living situation'), LIVING_SITUATIONS)}
      </Group>
      {/* Shown for a linked client too: saving writes them to that chart. */}
      <Group grow>
        <TextInput label={translate('Phone')} value={form.newClientPhone} onChange={(e) => set('newClientPhone', e.currentTarget.value)} />
        <TextInput label={translate('Email')} value={form.newClientEmail} onChange={(e) => set('newClientEmail', e.currentTarget.value)} />
      </Group>
      {formText('presentingProblem', phrase('Presenting problem'), 3)}
      {formText('treatmentGoal', phrase('Treatment goal'), 2)}
      {checklist('reasonForTherapy', phrase('Reason for therapy'), REASONS_FOR_THERAPY)}
      {checklist('problemTypes', phrase('Problem types'), PROBLEM_TYPES)}
      {form.intakeAddons.includes('symptoms') && checklist('symptomChecklist', phrase('Symptoms'), SYMPTOMS)}
      {form.intakeAddons.includes('coping') && checklist('copingSkills', phrase('Coping skills'), COPING_SKILLS)}
      {form.intakeAddons.includes('risk') && (
        <>
          {checklist('riskFlags', phrase('Risk & Safety'), RISK_FLAGS)}
          {formText('riskSafety', phrase('Risk notes'), 2)}
        </>
      )}
      {formText('historyContext', phrase('History & Context'), 2)}
      {form.intakeAddons.includes('mse') && (
        <Stack gap={4} data-testid="mse">
          <Text fw={600} size="sm">
            {translate('Clinical Observations')}
          </Text>
          <Text size="xs" c="dimmed">
            {translate('A domain left empty goes into the draft as “Not assessed”.')}
          </Text>
          <Grid gap="xs">
            {MSE_DOMAINS.map((domain) => (
              <Grid.Col key={domain} span={{ base: 12, sm: 6 }}>
                <Select
                  size="xs"
                  label={translate(MSE_LABELS[domain])}
                  placeholder={translate('Not assessed')}
                  clearable
                  data={MSE_CHOICES[domain].map((choice) => ({ value: choice, label: translate(choice) }))}
                  value={form.mseStructured[domain] ?? null}
                  onChange={(value) =>
                    setForm((f) => {
                      const mse = { ...f.mseStructured };
                      if (value) mse[domain] = value;
                      else delete mse[domain];
                      return { ...f, mseStructured: mse };
                    })
                  }
                />
              </Grid.Col>
            ))}
          </Grid>
        </Stack>
      )}
      {formText('strengths', phrase('Strengths & Goals'), 2)}
      {importedDoc && <ExtractedText document={importedDoc} />}
    </Stack>
  );
}
