// What other features may use of risk: the one current-risk chip and its words, and the refresh
// a save that adds a risk signal must make.
export { RiskChip } from '../../core/ui/RiskChip';
export {
  type CurrentRisk,
  type CurrentRiskLevel,
  refreshCurrentRisk,
  RISK_LOOK,
  riskLook,
  riskProvenance,
} from '../../core/ui/currentRisk';
