import type { PlanContent } from './types';
import { CONTACT_ROLES, COPING, FEELINGS, MEANS, pick, planText, type PlanLanguage, type PlanTextKey } from './planText';

/** "Label: value", without doubling a colon the label already ends with. */
export const labelled = (label: string, value: string) => `${label.endsWith(':') ? label : `${label}:`} ${value}`;

export interface PlanSection {
  heading: string;
  rows: { label: string; value: string }[];
}

const checked = (flags: Record<string, boolean> | undefined, list: [string, readonly [string, string]][], language: PlanLanguage) =>
  list
    .filter(([key]) => flags?.[key] === true)
    .map(([, pair]) => pick(pair, language))
    .join(', ');

/**
 * The plan as its read view and printouts show it: sections in the form's order, only the
 * fields that were filled, contacts by name (else their role) with their phone.
 */
export function planSections(content: PlanContent, isMinor: boolean, language: PlanLanguage): PlanSection[] {
  const t = (key: PlanTextKey) => planText(key, language);
  const row = (key: PlanTextKey, value: string | undefined) => ({ label: t(key), value: (value ?? '').trim() });
  const sections: PlanSection[] = [
    { heading: t('title'), rows: [row('clientName', content.client_name), row('counselorName', content.counselor_name)] },
    {
      heading: t('warningSigns'),
      rows: [
        { label: t('iFeel'), value: checked(content.feelings, FEELINGS, language) },
        row('otherFeelings', content.other_feelings),
        row('thoughts', content.thoughts),
        row('triggers', content.triggers),
        row('harmfulBehaviors', content.harmful_behaviors),
        row('worstTime', content.worst_time),
        row('reasonsNotToLive', content.reasons_not_to_live),
      ],
    },
    { heading: t('reasonsForLiving'), rows: [row('reasonsToLive', content.reasons_for_living), row('futurePlans', content.future_plans)] },
    {
      heading: t('copingPlan'),
      rows: [
        { label: t('copingStrategies'), value: checked(content.coping_strategies, COPING, language) },
        row('additionalCoping', content.additional_coping),
        row('copingTriggers', content.coping_with_triggers),
      ],
    },
    {
      heading: t('support'),
      rows: [
        row('supportivePeople', content.supportive_people),
        ...CONTACT_ROLES.map(([key, pair]) => {
          const contact = content.contacts?.[key];
          const name = (contact?.name ?? '').trim();
          const phone = (contact?.phone ?? '').trim();
          return { label: t('peopleToAsk'), value: name || phone ? [name || pick(pair, language), phone].filter(Boolean).join(' · ') : '' };
        }),
      ],
    },
    {
      heading: t('safeEnv'),
      rows: [
        { label: t('safeEnvIntro'), value: checked(content.means_to_secure, MEANS, language) },
        row('otherSafetySteps', content.other_safety_steps),
      ],
    },
    {
      heading: t('agreement'),
      rows: [{ label: t('agreementAck'), value: content.agreement_ack ? '✓' : '' }],
    },
  ];
  if (isMinor) {
    sections.push({
      heading: t('caretaker'),
      rows: [
        row('parentName', content.parent_name),
        row('caretakerSupports', content.caretaker_supports),
        { label: t('caretakerSecure'), value: checked(content.caretaker_means_secured, MEANS, language) },
        row('caretakerOther', content.caretaker_other),
        { label: t('caretakerAck'), value: content.caretaker_ack ? '✓' : '' },
      ],
    });
  }
  return sections
    .map((section) => ({ ...section, rows: section.rows.filter((r) => r.value !== '') }))
    .filter((section) => section.rows.length > 0);
}

/** The plan as text blocks for the PDF: crisis lines first, then each filled section. */
export function planPdfBlocks(
  content: PlanContent,
  isMinor: boolean,
  language: PlanLanguage,
  crisisLines: string,
): { heading: string; text: string }[] {
  return [
    { heading: planText('crisisLines', language), text: crisisLines },
    ...planSections(content, isMinor, language).map((section) => ({
      heading: section.heading,
      text: section.rows.map((r) => labelled(r.label, r.value)).join('\n'),
    })),
    { heading: planText('agreement', language), text: planText('agreementText', language) },
  ];
}

/**
 * The people a plan asks for. School staff belong in a young person's plan; an adult's plan offers
 * them only when one is already written in, so nothing recorded disappears from the form.
 */
export function contactRolesFor(isMinor: boolean, contacts: Record<string, { name?: string; phone?: string } | undefined> | undefined) {
  return CONTACT_ROLES.filter(
    ([key]) => key !== 'school_staff' || isMinor || Boolean(contacts?.[key]?.name?.trim() || contacts?.[key]?.phone?.trim()),
  );
}
