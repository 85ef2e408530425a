import type { TemplateStructure } from './structure.js';

/** The library's own templates, offered to every clinician and edited by none. */
export interface SystemTemplate {
  name: string;
  description: string;
  presenting_concern: string;
  discipline: string | null;
  structure_type: 'three_phase' | 'six_session' | 'custom';
  structure: TemplateStructure;
}

const ALL = ['diversity', 'strengths', 'barriers'];

export const SYSTEM_TEMPLATES: readonly SystemTemplate[] = [
  {
    name: 'Major depression: behavioral activation and cognitive work',
    description: 'Activation first, then thought patterns, then relapse prevention.',
    presenting_concern: 'mdd',
    discipline: null,
    structure_type: 'three_phase',
    structure: {
      phases: [
        {
          key: 'early',
          label: 'Early',
          description: 'Stabilize and set focus.',
          goals: [
            {
              text_placeholder: 'Client will reduce depressive symptoms by re-engaging in valued daily activities.',
              measure_placeholder: 'PHQ-9 below 10',
              interventions: ['Activity monitoring', 'Behavioral activation scheduling', 'Psychoeducation'],
            },
          ],
        },
        {
          key: 'working',
          label: 'Working',
          description: 'Build change processes.',
          goals: [
            {
              text_placeholder: 'Client will identify and reframe self-critical thoughts.',
              measure_placeholder: 'Thought records completed 3 times a week',
              interventions: ['Cognitive restructuring', 'Thought records'],
            },
          ],
        },
        {
          key: 'closing',
          label: 'Closing',
          description: 'Maintain gains and plan next steps.',
          goals: [
            {
              text_placeholder: 'Client will keep a written relapse-prevention plan.',
              measure_placeholder: 'PHQ-9 below 5 for two administrations',
              interventions: ['Relapse-prevention plan', 'Booster session schedule'],
            },
          ],
        },
      ],
      required_sections: ALL,
    },
  },
  {
    name: 'Generalized anxiety: worry and tolerance of uncertainty',
    description: 'Skills for worry, arousal and avoidance across three phases.',
    presenting_concern: 'gad',
    discipline: null,
    structure_type: 'three_phase',
    structure: {
      phases: [
        {
          key: 'early',
          label: 'Early',
          description: 'Stabilize and set focus.',
          goals: [
            {
              text_placeholder: 'Client will reduce anxiety symptoms using daily arousal-reduction skills.',
              measure_placeholder: 'GAD-7 below 10',
              interventions: ['Diaphragmatic breathing', 'Progressive muscle relaxation'],
            },
          ],
        },
        {
          key: 'working',
          label: 'Working',
          description: 'Build change processes.',
          goals: [
            {
              text_placeholder: 'Client will postpone worry to a scheduled worry time on most days.',
              measure_placeholder: 'Worry log kept 5 days a week',
              interventions: ['Worry postponement', 'Exposure to uncertainty'],
            },
          ],
        },
        {
          key: 'closing',
          label: 'Closing',
          description: 'Maintain gains and plan next steps.',
          goals: [
            {
              text_placeholder: 'Client will name early signs of rising anxiety and a plan for each.',
              measure_placeholder: 'GAD-7 below 5',
              interventions: ['Relapse-prevention plan'],
            },
          ],
        },
      ],
      required_sections: ALL,
    },
  },
  {
    name: 'Trauma-focused care: stabilization to integration',
    description: 'Phase-based trauma care: safety, processing, reconnection.',
    presenting_concern: 'ptsd',
    discipline: null,
    structure_type: 'three_phase',
    structure: {
      phases: [
        {
          key: 'early',
          label: 'Safety and stabilization',
          description: 'Grounding, sleep and daily safety.',
          goals: [
            {
              text_placeholder: 'Client will use grounding skills when trauma reminders arise.',
              measure_placeholder: 'PCL-5 below 33',
              interventions: ['Grounding skills', 'Sleep hygiene', 'Psychoeducation on trauma responses'],
            },
          ],
        },
        {
          key: 'working',
          label: 'Processing',
          description: 'Trauma processing at a tolerable pace.',
          goals: [
            {
              text_placeholder: 'Client will reduce avoidance of trauma reminders.',
              measure_placeholder: 'Avoidance hierarchy steps completed',
              interventions: ['Cognitive processing', 'Graded exposure'],
            },
          ],
        },
        {
          key: 'closing',
          label: 'Reconnection',
          description: 'Relationships, meaning and next steps.',
          goals: [],
        },
      ],
      required_sections: ALL,
    },
  },
  {
    name: 'Couples communication: six sessions',
    description: 'A brief structured course for couples in conflict.',
    presenting_concern: 'couples_communication',
    discipline: 'mft',
    structure_type: 'six_session',
    structure: {
      phases: [
        {
          key: 'assessment',
          label: 'Sessions 1–2',
          description: 'Joint and individual assessment.',
          goals: [
            {
              text_placeholder: 'Partners will name their recurring conflict cycle together.',
              measure_placeholder: 'Cycle described by both partners in session',
              interventions: ['Cycle mapping', 'Genogram'],
            },
          ],
        },
        {
          key: 'skills',
          label: 'Sessions 3–6',
          description: 'Repair and listening skills.',
          goals: [
            {
              text_placeholder: 'Partners will use a time-out and repair sequence during conflict.',
              measure_placeholder: 'Repair attempts reported weekly',
              interventions: ['Speaker–listener technique', 'Repair attempts'],
            },
          ],
        },
      ],
      required_sections: ['strengths', 'barriers'],
    },
  },
  {
    name: 'Grief and bereavement',
    description: 'Accompanying loss: adjustment, meaning and continuing bonds.',
    presenting_concern: 'bereavement',
    discipline: 'counseling',
    structure_type: 'three_phase',
    structure: {
      phases: [
        {
          key: 'early',
          label: 'Early',
          description: 'Stabilize and set focus.',
          goals: [
            {
              text_placeholder: 'Client will restore basic routines of sleep, meals and contact.',
              measure_placeholder: 'Daily routine kept 5 days a week',
              interventions: ['Grief psychoeducation', 'Routine planning'],
            },
          ],
        },
        { key: 'working', label: 'Working', description: 'Build change processes.', goals: [] },
        { key: 'closing', label: 'Closing', description: 'Maintain gains and plan next steps.', goals: [] },
      ],
      required_sections: ALL,
    },
  },
];
