/**
 * The safety plan's own texts in its two languages. The plan's language is the client's choice
 * and independent of the interface language, so these stay here rather than in phrase tables.
 */
export type PlanLanguage = 'en' | 'es';

type Pair = readonly [en: string, es: string];

export const PLAN_TEXT = {
  eyebrow: ['Crisis Protocol', 'Protocolo de Crisis'],
  title: ['Safety Plan', 'Plan de Seguridad'],
  subtitle: ['Collaborative plan - never a "no-harm contract"', 'Plan colaborativo - nunca un "contrato de no hacerse daño"'],
  start: ['Start safety plan', 'Comenzar plan de seguridad'],
  save: ['Save safety plan', 'Guardar plan de seguridad'],
  saving: ['Saving...', 'Guardando...'],
  markReviewed: ['Mark reviewed', 'Marcar como revisado'],
  reviewed: ['reviewed', 'revisado'],
  notReviewed: ['not yet reviewed', 'aún no revisado'],
  minorToggle: ['Client is a minor (adds caretaker plan)', 'El cliente es menor de edad (agrega plan para la persona que lo cuida)'],
  language: ['Language', 'Idioma'],
  none: ['No safety plan yet.', 'Aún no hay plan de seguridad.'],
  warningSigns: ['Personal warning signs', 'Señales de peligro personales'],
  iFeel: ['I feel... (check all that apply)', 'Yo me siento... (marque todo lo que corresponda)'],
  otherFeelings: ['Other feelings I am having', 'Otros sentimientos que estoy teniendo'],
  thoughts: ['Thoughts I am having', 'Pensamientos que estoy teniendo'],
  triggers: ['My triggers', 'Mis disparadores'],
  harmfulBehaviors: ['Harmful behaviors I am doing', 'Comportamientos dañinos que estoy teniendo'],
  worstTime: ['Worst time of day', 'La peor hora del día'],
  reasonsNotToLive: ["Reasons I don't want to live", 'Razones por las que no quiero vivir'],
  reasonsForLiving: ['Reasons for living', 'Razones para vivir'],
  reasonsToLive: ['Reasons I want to live', 'Razones por las que quiero vivir'],
  futurePlans: ['Plans for my future', 'Mis planes para el futuro'],
  copingPlan: ['Coping plan', 'Plan para afrontar situaciones difíciles'],
  copingStrategies: ['Coping strategies (check all that apply)', 'Estrategias para afrontar (marque todo lo que corresponda)'],
  additionalCoping: ['Additional coping strategies', 'Estrategias adicionales para afrontar'],
  copingTriggers: ['Ways of coping with triggers', 'Maneras de afrontar las cosas que me provocan una reacción negativa'],
  support: ['Support & contacts', 'Apoyo y contactos'],
  supportivePeople: [
    'People who are supportive or can distract me positively',
    'Personas que me apoyan o que pueden distraerme de maneras positivas',
  ],
  peopleToAsk: ['People I can ask for help', 'Personas con las que puedo pedir ayuda'],
  name: ['Name', 'Nombre'],
  phone: ['Phone', 'Teléfono'],
  crisisLines: ['Crisis lines (always available)', 'Líneas de crisis (siempre disponibles)'],
  safeEnv: ['A safe environment', 'Un ambiente seguro'],
  safeEnvIntro: ['To stay safe, I will remove or lock up:', 'Para mantenerme seguro, voy a eliminar o guardar bajo llave:'],
  otherSafetySteps: ['Other things I can do to make my environment safe', 'Otras cosas que puedo hacer para mantener un ambiente seguro'],
  agreement: ['Safety plan agreement', 'Acuerdo del plan de seguridad'],
  agreementText: [
    'I will remain safe and keep others safe by using the strategies in this plan, and will get help immediately if I feel like hurting myself or someone else, feel hopeless and wish I were dead, or have any other plans or feelings that may lead to harm.',
    'Permaneceré seguro y mantendré a los demás seguros usando las estrategias en este plan, y pediré ayuda de inmediato si siento que quiero lastimarme a mí mismo o a otra persona, me siento desesperanzado y deseo estar muerto, o tengo cualquier otro plan o sentimiento que podría causar daño.',
  ],
  agreementAck: ['Client has agreed to and signed this safety plan', 'El cliente ha aceptado y firmado este plan de seguridad'],
  caretaker: ['Caretaker plan (minor)', 'Plan para la persona que lo cuida (menor)'],
  caretakerIntro: [
    'To be completed when a minor has completed a safety plan.',
    'Debe llenarse cuando un menor de edad haya completado un plan de seguridad.',
  ],
  caretakerSupports: ['I can provide encouragement and support by', 'Puedo dar aliento y apoyo haciendo lo siguiente'],
  caretakerSecure: [
    'To ensure a safe environment, I will remove or lock up:',
    'Para asegurar un ambiente seguro, voy a eliminar o guardar bajo llave:',
  ],
  caretakerOther: ['Other supports I will provide', 'Otros apoyos que proporcionaré'],
  caretakerAck: ['Caretaker has agreed to and signed this plan', 'La persona que lo cuida ha aceptado y firmado este plan'],
  clientName: ['Client name', 'Nombre del cliente'],
  counselorName: ['Counselor name', 'Nombre del consejero'],
  parentName: ['Parent / caregiver name', 'Nombre del padre/madre/la persona que lo cuida'],
} as const satisfies Record<string, Pair>;

export type PlanTextKey = keyof typeof PLAN_TEXT;

export const planText = (key: PlanTextKey, language: PlanLanguage): string => PLAN_TEXT[key][language === 'es' ? 1 : 0];

export const FEELINGS: [string, Pair][] = [
  ['sad', ['Sad', 'Triste']],
  ['lonely', ['Lonely', 'Solo']],
  ['scared', ['Scared', 'Asustado']],
  ['hopeless', ['Hopeless', 'Desesperanzado']],
  ['alone', ['Alone', 'Aislado']],
  ['tired', ['Tired', 'Cansado']],
  ['angry', ['Angry', 'Enojado']],
  ['overwhelmed', ['Overwhelmed', 'Abrumado']],
  ['focused_on_death', ['Focused on death', 'Enfocado en la muerte']],
  ['physical_pain', ['Physical pain', 'Dolor físico']],
  ['want_to_disappear', ['Want to disappear', 'Quiero desaparecer']],
  ['determined_to_harm', ['Determined to harm myself', 'Resuelto a hacerme daño']],
  ['self_hatred', ['Self-hatred', 'Me odio a mí mismo']],
];

export const COPING: [string, Pair][] = [
  ['deep_breathing', ['Deep breathing', 'Respiración profunda']],
  ['be_active', ['Be active', 'Estar activo']],
  ['read', ['Read', 'Leer']],
  ['crafts', ['Draw / do crafts', 'Dibujar / hacer artes manuales']],
  ['watch_tv', ['Watch TV', 'Ver TV']],
  ['call_friends', ['Call friends', 'Llamar a mis amigos']],
  ['journal', ['Write in my journal', 'Escribir en mi diario']],
  ['relaxation', ['Relaxation exercise', 'Ejercicios de relajamiento']],
  ['computer', ['Computer activities', 'Actividades en la computadora']],
  ['music', ['Listen to soothing music', 'Escuchar música relajante']],
];

export const MEANS: [string, Pair][] = [
  ['firearms', ['Firearms and ammunition', 'Armas de fuego y municiones']],
  ['sharp_objects', ['Knives, razors and other sharp objects', 'Cuchillos, navajas y otros objetos afilados']],
  ['medications', ['Prescriptions & OTC drugs (incl. vitamins, aspirin)', 'Medicamentos recetados y de venta libre (vitaminas, aspirina)']],
  ['alcohol_drugs', ['Alcohol, illegal drugs and paraphernalia', 'Alcohol, drogas ilegales y parafernalia']],
  ['cleaning_products', ['Harmful cleaning products and flammables', 'Productos de limpieza dañinos e inflamables']],
  ['ropes_belts', ['All ropes and belts', 'Todas las cuerdas y cinturones']],
];

export const CONTACT_ROLES: [string, Pair][] = [
  ['family1', ['Family member', 'Miembro de la familia']],
  ['family2', ['Family member', 'Miembro de la familia']],
  ['friend1', ['Friend', 'Amiga / Amigo']],
  ['friend2', ['Friend', 'Amiga / Amigo']],
  ['counselor', ['My counselor', 'Mi consejero']],
  ['psychiatrist', ['My psychiatrist', 'Mi psiquiatra']],
  ['school_staff', ['School staff (teacher, principal, counselor)', 'Personal de la escuela (maestro, director, consejero)']],
];

export interface CrisisLine {
  name: Pair;
  how: Pair;
  number: string;
  action: 'call' | 'text' | 'both';
  body?: Pair;
}

export const CRISIS_LINES: CrisisLine[] = [
  {
    name: ['988 Suicide & Crisis Lifeline', 'Línea 988 de Prevención del Suicidio y Crisis'],
    how: ['Call or text 988', 'Llame o escriba al 988'],
    number: '988',
    action: 'both',
  },
  {
    name: ['Crisis Text Line', 'Línea de Texto de Crisis'],
    how: ['Text HOME to 741741', 'Envíe AYUDA al 741741'],
    number: '741741',
    action: 'text',
    body: ['HOME', 'AYUDA'],
  },
  { name: ['Emergency', 'Emergencias'], how: ['911', '911'], number: '911', action: 'call' },
];

export const pick = (pair: Pair, language: PlanLanguage) => pair[language === 'es' ? 1 : 0];
