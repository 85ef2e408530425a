// The risk area's records, one module per kind; callers import from here.
export { cleanContent, isPreLicensed } from './records.js';
export { recordLevel, riskLevels, riskSuggestion } from './levels.js';
export { nssiHistory, safeTHistory, saveNssi, saveSafeT } from './assessments.js';
export {
  createSafetyPlan,
  emergencyResources,
  NATIONAL_DEFAULT,
  patientAge,
  RESOURCE_KEYS,
  reviewSafetyPlan,
  safetyPlan,
  saveEmergencyResources,
  updateSafetyPlan,
} from './plans.js';
export { advanceWorkflow, resolveWorkflow, type Stage, stagesFor, startWorkflow, workflowOf } from './workflow.js';
export { acuityBoard } from './board.js';
export { currentRisk, currentRisks, deriveCurrentRisk } from './current.js';
