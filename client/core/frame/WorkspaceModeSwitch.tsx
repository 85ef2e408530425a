import { SegmentedControl, Stack, Text } from '@mantine/core';
import { useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { isStaffAccount, mayUsePracticeConsole } from '../auth/roles';
import { translate } from '../i18n';
import { useConsoleMode, type ConsoleMode } from '../routes/consoleMode';

interface WorkspaceModeSwitchProps {
  /** Where each mode starts: the desktop pages or the phone ones. */
  homes?: Record<ConsoleMode, string>;
  /** Shown stacked with its label, for menus. */
  stacked?: boolean;
}

const DESKTOP_HOMES: Record<ConsoleMode, string> = { clinician: '/dashboard', admin: '/practice-admin' };

/** For owners who can run the practice console: switch between their own caseload and the console. */
export function WorkspaceModeSwitch({ homes = DESKTOP_HOMES, stacked = false }: WorkspaceModeSwitchProps) {
  const { therapist } = useAuth();
  const [mode, setMode] = useConsoleMode(therapist?.id);
  const navigate = useNavigate();
  if (!mayUsePracticeConsole(therapist) || isStaffAccount(therapist)) return null;

  const label = translate('Workspace mode');
  const change = (value: string) => {
    const next: ConsoleMode = value === 'admin' ? 'admin' : 'clinician';
    setMode(next);
    void navigate(homes[next]);
  };
  const control = (
    <SegmentedControl
      size="xs"
      radius="md"
      aria-label={label}
      value={mode}
      onChange={change}
      data={[
        { value: 'clinician', label: translate('Clinician') },
        { value: 'admin', label: translate('Admin') },
      ]}
    />
  );
  if (!stacked) return control;
  return (
    <Stack gap={4}>
      <Text size="xs" c="dimmed">
        {label}
      </Text>
      {control}
    </Stack>
  );
}
