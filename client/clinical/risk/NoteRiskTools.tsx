import { Modal } from '@mantine/core';
import { translate } from '../../core/i18n';
import { SafetyTool } from './SafetyTab';

interface NoteRiskToolsProps {
  patientId: number;
  tool: 'safe-t' | 'risk-level' | 'safety-plan' | 'self-injury';
  onClose: () => void;
}

const TITLES: Record<NoteRiskToolsProps['tool'], string> = {
  'safe-t': 'SAFE-T',
  'risk-level': 'Risk Level',
  'safety-plan': 'Safety Plan',
  'self-injury': 'Self-Injury (BNSSI-AT)',
};

/** A structured risk tool opened from a note, in its own dialog over the editor. */
export default function NoteRiskTools({ patientId, tool, onClose }: NoteRiskToolsProps) {
  return (
    <Modal opened onClose={onClose} size="xl" title={translate(TITLES[tool])} data-testid="note-risk-tool">
      <SafetyTool tool={tool} patientId={patientId} />
    </Modal>
  );
}
