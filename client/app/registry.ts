import { assistantFeature } from '../ai/assistant/feature';
import { consultFeature } from '../ai/consult/feature';
import { importFeature } from '../ai/import/feature';
import { memoryFeature } from '../ai/memory/feature';
import { offlineFeature } from '../ai/offline/feature';
import { researchFeature } from '../ai/research/feature';
import { scribeFeature } from '../ai/scribe/feature';
import { tasksFeature } from '../ai/tasks/feature';
import { appsFeature } from '../clinical/apps/feature';
import { assessmentsFeature } from '../clinical/assessments/feature';
import { canvasFeature } from '../clinical/canvas/feature';
import { chartFeature } from '../clinical/chart/feature';
import { chartLogFeature } from '../clinical/chartlog/feature';
import { genogramFeature } from '../clinical/genogram/feature';
import { outcomesFeature } from '../clinical/outcomes/feature';
import { patientsFeature } from '../clinical/patients/feature';
import { plansFeature } from '../clinical/plans/feature';
import { recordsFeature } from '../clinical/records/feature';
import { riskFeature } from '../clinical/risk/feature';
import { sessionsFeature } from '../clinical/sessions/feature';
import { coreFeature } from '../core/feature';
import { composeFeatures } from '../core/features/registry';
import { billingFeature } from '../practice/billing/feature';
import { consoleFeature } from '../practice/console/feature';
import { financesFeature } from '../practice/finances/feature';
import { frontDeskFeature } from '../practice/frontdesk/feature';
import { portalFeature } from '../practice/portal/feature';
import { scheduleFeature } from '../practice/schedule/feature';
import { telehealthFeature } from '../practice/telehealth/feature';
import { examFeature } from '../training/exam/feature';
import { hoursFeature } from '../training/hours/feature';
import { learningFeature } from '../training/learning/feature';
import { notebookFeature } from '../training/notebook/feature';
import { supervisionFeature } from '../training/supervision/feature';

/** Every feature the app is built from: adding one is one line here. */
export const FEATURES = [
  coreFeature,
  patientsFeature,
  chartFeature,
  sessionsFeature,
  appsFeature,
  genogramFeature,
  canvasFeature,
  plansFeature,
  chartLogFeature,
  recordsFeature,
  outcomesFeature,
  riskFeature,
  assessmentsFeature,
  scribeFeature,
  importFeature,
  assistantFeature,
  memoryFeature,
  offlineFeature,
  tasksFeature,
  consultFeature,
  researchFeature,
  scheduleFeature,
  billingFeature,
  financesFeature,
  frontDeskFeature,
  portalFeature,
  telehealthFeature,
  consoleFeature,
  hoursFeature,
  supervisionFeature,
  notebookFeature,
  examFeature,
  learningFeature,
];

export const REGISTRY = composeFeatures(FEATURES);
