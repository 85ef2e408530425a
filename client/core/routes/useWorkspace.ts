import { useAuth } from '../auth/AuthProvider';
import { isPracticeConsoleActive } from '../auth/roles';
import { useConsoleMode } from './consoleMode';
import { useMobileLayout } from './layout';
import { homeAddress, type WorkspaceState } from './workspace.logic';

/** The signed-in clinician's workspace as it stands at this render. */
export function useWorkspace(): WorkspaceState & { home: string } {
  const { therapist } = useAuth();
  const [mode] = useConsoleMode(therapist?.id);
  const mobile = useMobileLayout();
  const state = { therapist, consoleActive: isPracticeConsoleActive(therapist, mode), mobile };
  return { ...state, home: homeAddress(state) };
}
