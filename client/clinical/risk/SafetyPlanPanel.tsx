import {
  Alert,
  Badge,
  Button,
  Card,
  Checkbox,
  Group,
  Modal,
  SegmentedControl,
  SimpleGrid,
  Stack,
  Switch,
  Text,
  TextInput,
  Textarea,
  Title,
} from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { downloadBytes } from '../../core/lib/download';
import { buildTextPdf } from '../../core/lib/textPdf';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchPlan, reviewPlan, riskKeys, savePlan } from './api';
import { contactRolesFor, planPdfBlocks, planSections } from './plan.logic';
import { COPING, CRISIS_LINES, FEELINGS, MEANS, pick, planText, type PlanLanguage, type PlanTextKey } from './planText';
import './print.css';
import { caretakerShown } from './risk.logic';
import { CrisisLines, LoadError, Loading, RiskNotice, SaveFooter } from './shared';
import type { Flags, PlanContent, SafetyPlan } from './types';

type Pair = readonly [string, string];

function PairChecks({
  list,
  value,
  language,
  onChange,
}: {
  list: [string, Pair][];
  value: Flags | undefined;
  language: PlanLanguage;
  onChange: (v: Flags) => void;
}) {
  return (
    <SimpleGrid cols={{ base: 1, sm: 2 }} spacing={4}>
      {list.map(([key, pair]) => (
        <Checkbox
          key={key}
          size="xs"
          label={pick(pair, language)}
          checked={value?.[key] === true}
          onChange={(e) => onChange({ ...value, [key]: e.currentTarget.checked })}
        />
      ))}
    </SimpleGrid>
  );
}

const crisisText = (language: PlanLanguage) =>
  CRISIS_LINES.map((line) => `${pick(line.name, language)}: ${pick(line.how, language)}`).join('\n');

function PlanForm({
  patientId,
  plan,
  language,
  isMinor,
  onSaved,
  onCancel,
}: {
  patientId: number;
  plan: SafetyPlan | null;
  language: PlanLanguage;
  isMinor: boolean;
  onSaved: () => void;
  onCancel: () => void;
}) {
  const [content, setContent] = useState<PlanContent>(plan?.content ?? {});
  const t = (key: PlanTextKey) => planText(key, language);
  const set = (patch: Partial<PlanContent>) => setContent((old) => ({ ...old, ...patch }));
  const queryClient = useQueryClient();
  const save = useMutation({
    mutationFn: () => savePlan(patientId, plan?.id ?? null, { language, is_minor: isMinor, content }),
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: riskKeys.plan(patientId) });
      // The board's safety-plan reasons follow the plan.
      void queryClient.invalidateQueries({ queryKey: riskKeys.board });
      onSaved();
    },
  });
  const field = (key: keyof PlanContent, label: PlanTextKey, multiline = true) => {
    const value = typeof content[key] === 'string' ? (content[key] as string) : '';
    return multiline ? (
      <Textarea label={t(label)} autosize minRows={2} value={value} onChange={(e) => set({ [key]: e.currentTarget.value })} />
    ) : (
      <TextInput label={t(label)} value={value} onChange={(e) => set({ [key]: e.currentTarget.value })} />
    );
  };
  return (
    <Stack gap="lg" data-testid="plan-form">
      <SimpleGrid cols={{ base: 1, sm: 2 }}>
        {field('client_name', 'clientName', false)}
        {field('counselor_name', 'counselorName', false)}
      </SimpleGrid>
      <Card withBorder>
        <Stack gap="sm">
          <Title order={4}>{t('warningSigns')}</Title>
          <Text size="sm" fw={600}>
            {t('iFeel')}
          </Text>
          <PairChecks list={FEELINGS} value={content.feelings} language={language} onChange={(v) => set({ feelings: v })} />
          {field('other_feelings', 'otherFeelings')}
          {field('thoughts', 'thoughts')}
          {field('triggers', 'triggers')}
          {field('harmful_behaviors', 'harmfulBehaviors')}
          {field('worst_time', 'worstTime', false)}
          {field('reasons_not_to_live', 'reasonsNotToLive')}
        </Stack>
      </Card>
      <Card withBorder>
        <Stack gap="sm">
          <Title order={4}>{t('reasonsForLiving')}</Title>
          {field('reasons_for_living', 'reasonsToLive')}
          {field('future_plans', 'futurePlans')}
        </Stack>
      </Card>
      <Card withBorder>
        <Stack gap="sm">
          <Title order={4}>{t('copingPlan')}</Title>
          <Text size="sm" fw={600}>
            {t('copingStrategies')}
          </Text>
          <PairChecks list={COPING} value={content.coping_strategies} language={language} onChange={(v) => set({ coping_strategies: v })} />
          {field('additional_coping', 'additionalCoping')}
          {field('coping_with_triggers', 'copingTriggers')}
        </Stack>
      </Card>
      <Card withBorder>
        <Stack gap="sm">
          <Title order={4}>{t('support')}</Title>
          {field('supportive_people', 'supportivePeople')}
          <Text size="sm" fw={600}>
            {t('peopleToAsk')}
          </Text>
          {contactRolesFor(isMinor, content.contacts).map(([key, pair]) => (
            <Group key={key} grow align="end">
              <TextInput
                size="xs"
                label={`${pick(pair, language)} · ${t('name')}`}
                value={content.contacts?.[key]?.name ?? ''}
                onChange={(e) =>
                  set({ contacts: { ...content.contacts, [key]: { ...content.contacts?.[key], name: e.currentTarget.value } } })
                }
              />
              <TextInput
                size="xs"
                label={t('phone')}
                value={content.contacts?.[key]?.phone ?? ''}
                onChange={(e) =>
                  set({ contacts: { ...content.contacts, [key]: { ...content.contacts?.[key], phone: e.currentTarget.value } } })
                }
              />
            </Group>
          ))}
        </Stack>
      </Card>
      <Card withBorder>
        <Stack gap="sm">
          <Title order={4}>{t('safeEnv')}</Title>
          <Text size="sm" fw={600}>
            {t('safeEnvIntro')}
          </Text>
          <PairChecks list={MEANS} value={content.means_to_secure} language={language} onChange={(v) => set({ means_to_secure: v })} />
          {field('other_safety_steps', 'otherSafetySteps')}
        </Stack>
      </Card>
      <Card withBorder>
        <Stack gap="sm">
          <Title order={4}>{t('agreement')}</Title>
          <Text size="sm">{t('agreementText')}</Text>
          <Checkbox
            label={t('agreementAck')}
            checked={content.agreement_ack === true}
            onChange={(e) => set({ agreement_ack: e.currentTarget.checked })}
          />
        </Stack>
      </Card>
      {isMinor && (
        <Card withBorder data-testid="caretaker-section">
          <Stack gap="sm">
            <Title order={4}>{t('caretaker')}</Title>
            <Text size="sm" c="dimmed">
              {t('caretakerIntro')}
            </Text>
            {field('parent_name', 'parentName', false)}
            {field('caretaker_supports', 'caretakerSupports')}
            <Text size="sm" fw={600}>
              {t('caretakerSecure')}
            </Text>
            <PairChecks
              list={MEANS}
              value={content.caretaker_means_secured}
              language={language}
              onChange={(v) => set({ caretaker_means_secured: v })}
            />
            {field('caretaker_other', 'caretakerOther')}
            <Checkbox
              label={t('caretakerAck')}
              checked={content.caretaker_ack === true}
              onChange={(e) => set({ caretaker_ack: e.currentTarget.checked })}
            />
          </Stack>
        </Card>
      )}
      <SaveFooter save={save} label={save.isPending ? t('saving') : t('save')} onCancel={onCancel} />
    </Stack>
  );
}

function PlanColumn({ plan, language }: { plan: SafetyPlan; language: PlanLanguage }) {
  const sections = planSections(plan.content, plan.is_minor, language);
  return (
    <Stack gap="sm" lang={language}>
      <Text size="xs" tt="uppercase" c="dimmed">
        {planText('eyebrow', language)}
      </Text>
      <Title order={3}>{planText('title', language)}</Title>
      <Text size="sm" fw={600}>
        {planText('crisisLines', language)}
      </Text>
      <Text size="sm" style={{ whiteSpace: 'pre-line' }}>
        {crisisText(language)}
      </Text>
      {sections.map((section) => (
        <Stack key={section.heading} gap={2}>
          <Text fw={700}>{section.heading}</Text>
          {section.rows.map((row, index) => (
            <Text key={`${row.label}-${index}`} size="sm" style={{ whiteSpace: 'pre-wrap' }}>
              <Text span fw={600}>
                {row.label.endsWith(':') ? row.label : `${row.label}:`}
              </Text>{' '}
              <ServiceText>{row.value}</ServiceText>
            </Text>
          ))}
        </Stack>
      ))}
      <Text size="sm" fs="italic">
        {planText('agreementText', language)}
      </Text>
    </Stack>
  );
}

/** The print view: the plan's language, or English and Spanish side by side; printed or saved as PDF. */
function PrintView({ plan, onClose }: { plan: SafetyPlan; onClose: () => void }) {
  const [both, setBoth] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const other: PlanLanguage = plan.language === 'es' ? 'en' : 'es';
  const printable = (
    <SimpleGrid cols={both ? 2 : 1} spacing="xl">
      <PlanColumn plan={plan} language={plan.language} />
      {both && <PlanColumn plan={plan} language={other} />}
    </SimpleGrid>
  );
  async function pdf() {
    setBusy(true);
    setNote(null);
    try {
      const languages: PlanLanguage[] = both ? [plan.language, other] : [plan.language];
      const result = await buildTextPdf({
        title: languages.map((language) => planText('title', language)).join(' / '),
        meta: plan.reviewed_at
          ? [`${planText('reviewed', plan.language)} ${formatInstant(plan.reviewed_at, { dateStyle: 'medium' })}`]
          : [],
        blocks: languages.flatMap((language) => planPdfBlocks(plan.content, plan.is_minor, language, crisisText(language))),
        footer: planText('subtitle', plan.language),
      });
      downloadBytes('safety-plan.pdf', result.bytes, 'application/pdf');
      if (result.missingCharacters.length > 0) {
        setNote(translate('Some characters cannot be drawn in the PDF; the printed view keeps every character.'));
      }
    } catch {
      setNote(translate('The PDF could not be made. Print the plan instead.'));
    } finally {
      setBusy(false);
    }
  }
  return (
    <Modal opened onClose={onClose} size="100%" title={translate('Print view')} data-testid="plan-print-view">
      <Stack>
        <Group data-print-hide>
          <Switch label={translate('English and Spanish side by side')} checked={both} onChange={(e) => setBoth(e.currentTarget.checked)} />
          <Button onClick={() => window.print()}>{translate('Print')}</Button>
          <Button variant="light" onClick={pdf} loading={busy}>
            {translate('Download PDF')}
          </Button>
        </Group>
        {note && (
          <Alert color="yellow" variant="light" data-print-hide>
            {note}
          </Alert>
        )}
        <Card withBorder bg="white" c="black" data-testid="plan-printable">
          {printable}
        </Card>
        {/* The page prints only this copy, laid straight into the document so no dialog clips it. */}
        {createPortal(
          <div data-print-root lang={plan.language}>
            {printable}
          </div>,
          document.body,
        )}
      </Stack>
    </Modal>
  );
}

/** The collaborative safety plan: one per client, in English or Spanish, with a caretaker part for minors. */
export function SafetyPlanPanel({
  patientId,
  chartAge,
  embedded = false,
}: {
  patientId: number;
  chartAge?: number | null;
  embedded?: boolean;
}) {
  const query = useQuery({ queryKey: riskKeys.plan(patientId), queryFn: ({ signal }) => fetchPlan(patientId, signal) });
  const queryClient = useQueryClient();
  const [languageChoice, setLanguage] = useState<PlanLanguage | null>(null);
  const [minorChoice, setMinor] = useState<boolean | null>(null);
  const [editing, setEditing] = useState(false);
  const [printing, setPrinting] = useState(false);
  const review = useMutation({
    mutationFn: (planId: number) => reviewPlan(planId),
    onSuccess: () =>
      Promise.all([
        queryClient.invalidateQueries({ queryKey: riskKeys.plan(patientId) }),
        queryClient.invalidateQueries({ queryKey: riskKeys.board }),
      ]),
  });
  if (query.isPending) return <Loading />;
  if (query.isError) return <LoadError error={query.error} />;
  const { plan, patient_age } = query.data;
  const language = languageChoice ?? plan?.language ?? 'en';
  const isMinor = minorChoice ?? caretakerShown(plan?.is_minor, patient_age ?? chartAge ?? null);
  const t = (key: PlanTextKey) => planText(key, language);
  return (
    <Stack gap="md" data-testid="safety-plan-panel" lang={language}>
      <Stack gap={0}>
        <Text size="xs" tt="uppercase" c="dimmed">
          {t('eyebrow')}
        </Text>
        <Title order={3}>{t('title')}</Title>
        <Text size="sm" c="dimmed" data-testid="plan-subtitle">
          {t('subtitle')} ·{' '}
          {plan?.reviewed_at ? `${t('reviewed')} ${formatInstant(plan.reviewed_at, { dateStyle: 'medium' })}` : t('notReviewed')}
        </Text>
      </Stack>
      <Alert color="red" variant="light" title={t('crisisLines')}>
        <CrisisLines language={language} />
      </Alert>
      <Group justify="space-between">
        <Group gap="xs">
          <Text size="sm">{t('language')}</Text>
          <SegmentedControl
            size="xs"
            value={language}
            onChange={(v) => setLanguage(v as PlanLanguage)}
            data={[
              { value: 'en', label: 'EN' },
              { value: 'es', label: 'ES' },
            ]}
          />
        </Group>
        <Switch
          label={t('minorToggle')}
          checked={isMinor}
          onChange={(e) => setMinor(e.currentTarget.checked)}
          disabled={!editing && plan !== null}
        />
      </Group>
      {editing ? (
        <PlanForm
          patientId={patientId}
          plan={plan}
          language={language}
          isMinor={isMinor}
          onSaved={() => setEditing(false)}
          onCancel={() => setEditing(false)}
        />
      ) : plan ? (
        <>
          <Card withBorder data-testid="plan-read">
            <PlanColumn plan={{ ...plan, language, is_minor: isMinor }} language={language} />
          </Card>
          {review.error && <LoadError error={review.error} />}
          <Group>
            <Button onClick={() => setEditing(true)}>{translate('Edit')}</Button>
            <Button variant="light" onClick={() => review.mutate(plan.id)} loading={review.isPending}>
              {t('markReviewed')}
            </Button>
            <Button variant="default" onClick={() => setPrinting(true)}>
              {translate('Print view')}
            </Button>
            {plan.reviewed_at && (
              <Badge color="teal">{`${t('reviewed')} ${formatInstant(plan.reviewed_at, { dateStyle: 'medium' })}`}</Badge>
            )}
          </Group>
        </>
      ) : (
        <Stack align="flex-start">
          <Text>{t('none')}</Text>
          <Button onClick={() => setEditing(true)}>{t('start')}</Button>
        </Stack>
      )}
      {printing && plan && <PrintView plan={{ ...plan, language }} onClose={() => setPrinting(false)} />}
      {!embedded && <RiskNotice />}
    </Stack>
  );
}
