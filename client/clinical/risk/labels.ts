import { phrase } from '../../core/i18n';

/** Labels of the assessment forms' items, by stored key. */

export const ACTIVATING_EVENTS: [string, string][] = [
  ['recent_losses', phrase('Recent losses or significant negative events (legal, financial, relationship)')],
  ['pending_incarceration_homelessness', phrase('Pending incarceration or homelessness')],
  ['isolation', phrase('Current or pending isolation or feeling alone')],
];

export const TREATMENT_HISTORY: [string, string][] = [
  ['prev_psych', phrase('Previous psychiatric diagnoses and treatments')],
  ['hopeless_treatment', phrase('Hopeless or dissatisfied with treatment')],
  ['noncompliant', phrase('Non-compliant with treatment')],
  ['not_receiving', phrase('Not receiving treatment')],
  ['insomnia', phrase('Insomnia')],
];

export const CLINICAL_STATUS: [string, string][] = [
  ['hopelessness', phrase('Hopelessness')],
  ['major_depressive', phrase('Major depressive episode')],
  ['mixed_affect', phrase('Mixed affective episode (e.g., bipolar)')],
  ['command_hallucinations', phrase('Command hallucinations to hurt self')],
  ['chronic_pain', phrase('Chronic physical pain / acute medical problem')],
  ['impulsive', phrase('Highly impulsive behavior')],
  ['substance_abuse', phrase('Substance abuse or dependence')],
  ['agitation', phrase('Agitation or severe anxiety')],
  ['perceived_burden', phrase('Perceived burden on family or others')],
  ['homicidal_ideation', phrase('Homicidal ideation')],
  ['aggressive', phrase('Aggressive behavior towards others')],
  ['refuses_safety_plan', phrase('Refuses or unable to agree to a safety plan')],
  ['sexual_abuse', phrase('Sexual abuse (lifetime)')],
  ['family_history_suicide', phrase('Family history of suicide')],
];

export const PROTECTIVE_INTERNAL: [string, string][] = [
  ['fear_of_death', phrase('Fear of death or dying due to pain and suffering')],
  ['reasons_for_living', phrase('Identifies reasons for living')],
];

export const PROTECTIVE_EXTERNAL: [string, string][] = [
  ['suicide_immoral', phrase('Belief that suicide is immoral; high spirituality')],
  ['responsibility_family', phrase('Responsibility to family or others; living with family')],
  ['supportive_network', phrase('Supportive social network of family or friends')],
  ['engaged_work_school', phrase('Engaged in work or school')],
];

export const INTENSITY_OPTIONS: Record<string, { label: string; options: [number, string][] }> = {
  frequency: {
    label: phrase('Frequency'),
    options: [
      [1, phrase('Less than once a week')],
      [2, phrase('Once a week')],
      [3, phrase('2-5 times a week')],
      [4, phrase('Daily or almost daily')],
      [5, phrase('Many times each day')],
    ],
  },
  duration: {
    label: phrase('Duration'),
    options: [
      [1, phrase('Fleeting - seconds/minutes')],
      [2, phrase('< 1 hour / some of the time')],
      [3, phrase('1-4 hours / a lot of time')],
      [4, phrase('4-8 hours / most of day')],
      [5, phrase('> 8 hours / persistent')],
    ],
  },
  controllability: {
    label: phrase('Controllability'),
    options: [
      [0, phrase('Does not attempt to control')],
      [1, phrase('Easily able to control')],
      [2, phrase('Little difficulty')],
      [3, phrase('Some difficulty')],
      [4, phrase('A lot of difficulty')],
      [5, phrase('Unable to control')],
    ],
  },
  deterrents: {
    label: phrase('Deterrents'),
    options: [
      [0, phrase('Does not apply')],
      [1, phrase('Definitely stopped you')],
      [2, phrase('Probably stopped you')],
      [3, phrase('Uncertain')],
      [4, phrase('Most likely did not stop you')],
      [5, phrase('Definitely did not stop you')],
    ],
  },
  reasons: {
    label: phrase('Reasons for ideation'),
    options: [
      [0, phrase('Does not apply')],
      [1, phrase('Completely to get a reaction')],
      [2, phrase('Mostly to get a reaction')],
      [3, phrase('Equally reaction & to end pain')],
      [4, phrase('Mostly to end the pain')],
      [5, phrase('Completely to end the pain')],
    ],
  },
};

export const NSSI_FORM_LABELS: [string, string][] = [
  ['severe_scratch', phrase('Severe scratching')],
  ['cut', phrase('Cutting')],
  ['acid', phrase('Putting acid or a caustic liquid on the skin')],
  ['carve', phrase('Carving words or patterns into the skin')],
  ['ingest', phrase('Swallowing a harmful substance or object')],
  ['bite', phrase('Biting')],
  ['try_break_bone', phrase('Trying to break a bone')],
  ['broke_bone', phrase('Breaking a bone')],
  ['rip_skin', phrase('Ripping or tearing skin')],
  ['burn', phrase('Burning')],
  ['embed', phrase('Inserting objects under the skin')],
  ['bang_objects', phrase('Punching or banging objects to get hurt')],
  ['bang_self', phrase('Punching or banging oneself')],
  ['prevent_healing', phrase('Keeping wounds from healing')],
  ['fighting', phrase('Starting fights to get hurt')],
  ['hair_pulling', phrase('Pulling out hair')],
];

export const NSSI_FUNCTIONS: [string, string][] = [
  ['feel_something', phrase('To feel something, even if it is pain')],
  ['friends', phrase('To fit in with friends')],
  ['self_punishment', phrase('To punish myself')],
  ['rush', phrase('For the rush it gives me')],
  ['frustration', phrase('To let out frustration')],
  ['cope_feelings', phrase('To cope with uncomfortable feelings')],
  ['attention', phrase('To get attention or let others know how I feel')],
  ['avoid_other_harm', phrase('To stop myself from hurting someone else')],
  ['feels_good', phrase('Because it feels good')],
  ['anger', phrase('To release anger')],
  ['control', phrase('To feel in control')],
  ['shock_hurt_someone', phrase('To shock or hurt someone')],
  ['avoid_suicide', phrase('To stop myself from attempting suicide')],
  ['urge', phrase('Because I have an urge I cannot resist')],
  ['relieve_stress', phrase('To relieve stress or pressure')],
  ['emotional_to_physical', phrase('To turn emotional pain into physical pain')],
  ['self_hatred', phrase('To express hatred toward myself')],
  ['like_looks', phrase('Because I like the way it looks')],
  ['practice_suicide', phrase('As a way to practice suicide')],
  ['attempt_suicide', phrase('As an attempt to commit suicide')],
];

export const AGREEMENT: [number, string][] = [
  [1, phrase('Strongly disagree')],
  [2, phrase('Somewhat disagree')],
  [3, phrase('Somewhat agree')],
  [4, phrase('Strongly agree')],
];

export const HABITUATION_SCALE: [number, string][] = [
  [1, phrase('Strongly disagree')],
  [2, phrase('Disagree')],
  [3, phrase('Neither')],
  [4, phrase('Agree')],
  [5, phrase('Strongly agree')],
];

export const LAST_TIME: [string, string][] = [
  ['lt_1w', phrase('Less than 1 week ago')],
  ['1w_1m', phrase('1 week to 1 month ago')],
  ['1_3m', phrase('1 to 3 months ago')],
  ['3_6m', phrase('3 to 6 months ago')],
  ['6m_1y', phrase('6 months to 1 year ago')],
  ['1_2y', phrase('1 to 2 years ago')],
  ['gt_2y', phrase('More than 2 years ago')],
];

export const LIKELIHOOD: [string, string][] = [
  ['very_likely', phrase('Very likely')],
  ['somewhat_likely', phrase('Somewhat likely')],
  ['not_sure', phrase('Not sure')],
  ['somewhat_unlikely', phrase('Somewhat unlikely')],
  ['very_unlikely', phrase('Very unlikely')],
];

export const OCCASIONS: [string, string][] = [
  ['once', phrase('Only once')],
  ['2_3', phrase('2 to 3 times')],
  ['4_5', phrase('4 to 5 times')],
  ['6_10', phrase('6 to 10 times')],
  ['11_20', phrase('11 to 20 times')],
  ['21_50', phrase('21 to 50 times')],
  ['gt_50', phrase('More than 50 times')],
];

export const LOCATIONS: [string, string][] = [
  ['wrists', phrase('Wrists')],
  ['hands', phrase('Hands')],
  ['arms', phrase('Arms')],
  ['fingers', phrase('Fingers')],
  ['calves_ankles', phrase('Calves / ankles')],
  ['thighs', phrase('Thighs')],
  ['stomach_chest', phrase('Stomach / chest')],
  ['back', phrase('Back')],
  ['buttocks', phrase('Buttocks')],
  ['head', phrase('Head')],
  ['feet', phrase('Feet')],
  ['face', phrase('Face')],
  ['lips_tongue', phrase('Lips / tongue')],
  ['shoulders_neck', phrase('Shoulders / neck')],
  ['breasts', phrase('Breasts')],
  ['genitals', phrase('Genitals')],
];

export const HABITUATION: [string, string][] = [
  ['tolerance', phrase('I need to hurt myself more now to get the same effect')],
  ['want_stop_trouble', phrase('I want to stop but have trouble stopping')],
  ['no_help_needed', phrase('I do not need help to stop')],
  ['nothing_else_works', phrase('Nothing else works as well')],
  ['fight_urge_restart', phrase('I fight the urge, then start again')],
  ['easy_control', phrase('I can easily control it')],
  ['problem_in_life', phrase('It is a problem in my life')],
];

export const INTERFERENCE: [string, string][] = [
  ['relationships', phrase('Relationships')],
  ['school_work', phrase('School or work')],
  ['self_care', phrase('Taking care of myself')],
  ['hobbies', phrase('Hobbies and activities')],
  ['self_worth', phrase('How I feel about myself')],
  ['clothing', phrase('What I wear')],
];

export const RESOURCE_FIELDS: [string, string, string][] = [
  ['crisis_line', phrase('Local crisis line'), phrase('County or regional line, not 988.')],
  ['mobile_crisis_team', phrase('Mobile crisis team'), phrase('If the area has one — it may avoid an involuntary hold.')],
  ['nearest_er', phrase('Nearest emergency room'), phrase('Name and address.')],
  ['police_non_emergency', phrase('Police (non-emergency)'), phrase("Calling 911 reaches YOUR area, not the client's.")],
  ['preferred_hospital', phrase('Preferred hospital'), phrase('If the client has a history or a preference.')],
  ['local_contact', phrase('Local emergency contact'), phrase('Someone physically near the client.')],
  ['notes', phrase('Notes'), phrase('Hold process, anything you learned the hard way.')],
];
