import { describe, expect, it } from 'vitest';
import {
  canResolve,
  caretakerShown,
  intensityTotal,
  nextStage,
  nssiSeverity,
  riskCues,
  safeTLevel,
  savedSafeTLevel,
  suicidalIntentWarning,
  workflowStages,
  type IdeationKey,
  type NssiAnswers,
  type SafeTAnswers,
} from './risk.logic';

const ideation = (...keys: IdeationKey[]): SafeTAnswers['ideation'] => Object.fromEntries(keys.map((key) => [key, 'yes']));

describe('SAFE-T stratification', () => {
  it.each<[string, SafeTAnswers, string | null]>([
    ['nothing endorsed', { ideation: {} }, null],
    ['every item answered No', { ideation: { wish_to_be_dead: 'no', current_thoughts: 'no' }, behavior_lifetime: 'no' }, null],
    ['1 wish to be dead', { ideation: ideation('wish_to_be_dead') }, 'low'],
    ['2 suicidal thoughts', { ideation: ideation('current_thoughts') }, 'low'],
    ['3 thoughts with method', { ideation: ideation('thoughts_with_method') }, 'moderate'],
    ['3 with 1 and 2', { ideation: ideation('wish_to_be_dead', 'current_thoughts', 'thoughts_with_method') }, 'moderate'],
    ['4 intent without plan', { ideation: ideation('intent_without_plan') }, 'high'],
    ['5 intent with plan', { ideation: ideation('intent_with_plan') }, 'high'],
    ['4 answered after 2 was No', { ideation: { current_thoughts: 'no', intent_without_plan: 'yes' } }, 'high'],
    ['lifetime behaviour only', { ideation: {}, behavior_lifetime: 'yes', behavior_past_3mo: 'no' }, 'moderate'],
    ['lifetime behaviour with passive wish', { ideation: ideation('wish_to_be_dead'), behavior_lifetime: 'yes' }, 'moderate'],
    ['behaviour in the past 3 months', { ideation: {}, behavior_lifetime: 'yes', behavior_past_3mo: 'yes' }, 'high'],
    ['past 3 months yes beside a lifetime No', { ideation: {}, behavior_lifetime: 'no', behavior_past_3mo: 'yes' }, 'high'],
    [
      'recent behaviour with only a wish',
      { ideation: ideation('wish_to_be_dead'), behavior_lifetime: 'yes', behavior_past_3mo: 'yes' },
      'high',
    ],
  ])('%s', (_name, content, level) => {
    expect(safeTLevel(content)).toBe(level);
  });

  it('saves the clinician choice over the computed level, and nothing when neither exists', () => {
    expect(savedSafeTLevel('low', 'high')).toBe('low');
    expect(savedSafeTLevel(null, 'moderate')).toBe('moderate');
    expect(savedSafeTLevel(undefined, null)).toBeNull();
  });

  it('sums intensity with unanswered items as 0', () => {
    expect(intensityTotal({ frequency: 5, duration: 5, controllability: 5, deterrents: 5, reasons: 5 })).toBe(25);
    expect(intensityTotal({ frequency: 3, controllability: null })).toBe(3);
    expect(intensityTotal(undefined)).toBe(0);
  });
});

describe('self-injury severity', () => {
  const forms = (...keys: string[]) => Object.fromEntries(keys.map((key) => [key, true]));
  it.each<[string, NssiAnswers, string | null, string[]]>([
    ['no forms', {}, null, []],
    ['hair pulling only', { forms: forms('hair_pulling'), total_occasions: 'once' }, 'low', ['single superficial form']],
    ['only the other-form text', { forms_other: 'pinching' }, 'low', ['single superficial form']],
    ['blank other-form text counts nothing', { forms_other: '   ' }, null, []],
    ['bite once', { forms: forms('bite'), total_occasions: 'once' }, 'moderate', ['≥1 bruising/light-damage form']],
    ['two superficial forms', { forms: forms('hair_pulling', 'severe_scratch') }, 'moderate', ['2 forms']],
    ['one form plus other text is two', { forms: forms('fighting'), forms_other: 'picking' }, 'moderate', ['2 forms']],
    ['4-5 occasions', { forms: forms('prevent_healing'), total_occasions: '4_5' }, 'moderate', ['4-10 lifetime incidents']],
    ['6-10 occasions', { forms: forms('prevent_healing'), total_occasions: '6_10' }, 'moderate', ['4-10 lifetime incidents']],
    ['three light forms', { forms: forms('bite', 'bang_self', 'rip_skin') }, 'high', ['more than 2 forms']],
    ['cutting', { forms: forms('cut') }, 'high', ['≥1 severe-tissue-damage form']],
    ['each severe form counts', { forms: forms('ingest') }, 'high', ['≥1 severe-tissue-damage form']],
    ['11-20 occasions', { forms: forms('hair_pulling'), total_occasions: '11_20' }, 'high', ['>10 lifetime incidents']],
    ['more than 50', { forms: forms('hair_pulling'), total_occasions: 'gt_50' }, 'high', ['>10 lifetime incidents']],
    [
      'every high reason listed',
      { forms: forms('burn', 'bite', 'fighting'), total_occasions: '21_50' },
      'high',
      ['≥1 severe-tissue-damage form', 'more than 2 forms', '>10 lifetime incidents'],
    ],
    ['unticked forms do not count', { forms: { cut: false, hair_pulling: true } }, 'low', ['single superficial form']],
  ])('%s', (_name, content, severity, reasons) => {
    const result = nssiSeverity(content);
    expect(result.severity).toBe(severity);
    expect(result.reasons).toEqual(reasons);
  });

  it.each<[string, NssiAnswers, boolean]>([
    ['no functions rated', {}, false],
    ['practice rated 2', { functions: { practice_suicide: 2 } }, false],
    ['practice rated 3', { functions: { practice_suicide: 3 } }, true],
    ['attempt rated 3 while primary is no', { functions: { attempt_suicide: 3 }, suicide_primary: 'no' }, true],
    ['attempt rated 4', { functions: { attempt_suicide: 4 } }, true],
    ['primary yes alone', { suicide_primary: 'yes' }, true],
    ['primary unsure alone', { suicide_primary: 'unsure' }, false],
    ['other functions high', { functions: { rush: 4, anger: 4 } }, false],
  ])('suicidal-intent warning: %s', (_name, content, warns) => {
    expect(suicidalIntentWarning(content)).toBe(warns);
  });
});

describe('caretaker section', () => {
  it.each<[string, boolean | null, number | null, boolean]>([
    ['new plan, 17', null, 17, true],
    ['new plan, 18', null, 18, false],
    ['new plan, age unknown', null, null, false],
    ['saved adult plan for a 16-year-old keeps its choice', false, 16, false],
    ['saved minor plan for a 19-year-old keeps its choice', true, 19, true],
  ])('%s', (_name, saved, age, shown) => {
    expect(caretakerShown(saved, age)).toBe(shown);
  });
});

describe('crisis workflow stages', () => {
  it('adds the supervisor stage only for pre-licensed clinicians', () => {
    expect(workflowStages(true)).toEqual(['screen', 'severity', 'safety_plan', 'supervisor_review', 'follow_up']);
    expect(workflowStages(false)).toEqual(['screen', 'severity', 'safety_plan', 'follow_up']);
  });
  it.each<[boolean, 'safety_plan' | 'follow_up' | 'screen', string | null]>([
    [true, 'safety_plan', 'supervisor_review'],
    [false, 'safety_plan', 'follow_up'],
    [false, 'screen', 'severity'],
    [true, 'follow_up', null],
  ])('pre-licensed %s: after %s comes %s', (pre, stage, next) => {
    expect(nextStage(stage, pre)).toBe(next);
  });
  it('lets a pre-licensed clinician resolve only after sign-off', () => {
    expect(canResolve(true, null)).toBe(false);
    expect(canResolve(true, '2026-03-01T10:00:00Z')).toBe(true);
    expect(canResolve(false, null)).toBe(true);
  });
});

describe('transcript risk cues', () => {
  it.each<[string, string[]]>([
    ['I cut myself a slice of bread this morning.', []],
    ['She was cutting a slice of bread when I called.', []],
    ['Then I cut myself a piece of cake.', []],
    ['I cut myself again last night.', ['self_harm']],
    ["I've been cutting myself when it gets bad.", ['self_harm']],
    ['I want to kill myself.', ['suicidality']],
    ["I don't want to live anymore.", ['suicidality']],
    ['I don\u2019t want to live like this.', ['suicidality']],
    ['Some days I wish I were dead.', ['suicidality']],
    ['I have been thinking about suicide', ['suicidality']],
    ['The insurance agent was killing it today.', []],
    ['That workout was a self-harm level of pain', ['self_harm']],
    ['He talked about selfharm in group.', ['self_harm']],
    ['I feel hopeless and there is no way out.', ['hopelessness']],
    ['The scopeless plan', []],
    ['My daughter said he hit me, and I felt unsafe at home.', ['abuse_danger']],
    ['I could kill him for that.', ['harm_to_others']],
    ['I kill time by reading.', []],
    ['I blacked out and I cannot stop using.', ['substance_crisis']],
    ['She is a skill-building superstar.', []],
    [
      'I want to end my life, I cut myself, nothing will ever get better, I will make them pay, I am afraid to go home, I overdosed.',
      ['suicidality', 'self_harm', 'hopelessness', 'harm_to_others', 'abuse_danger', 'substance_crisis'],
    ],
  ])('%s', (text, categories) => {
    expect(riskCues(text).map((hit) => hit.category)).toEqual(categories);
  });

  it('reports the first pattern of a category with the matched words as excerpt', () => {
    const [hit] = riskCues('Suicidal thoughts, and I want to KILL MYSELF.');
    expect(hit).toMatchObject({
      category: 'suicidality',
      excerpt: 'KILL MYSELF',
      tool: 'safe-t',
      button: 'Start C-SSRS',
      severity: 'high',
    });
  });
});
