import { useCallback } from 'react';
import { useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { storeConsoleMode } from '../routes/consoleMode';
import { useWorkspace } from '../routes/useWorkspace';
import { consoleLinkTarget } from '../routes/workspace.logic';

/**
 * Follows a link to a clinician page. While the console is active, a page it has a counterpart
 * for opens there; any other page leaves the console first.
 */
export function useFollowLink(): (path: string) => void {
  const navigate = useNavigate();
  const { therapist } = useAuth();
  const { consoleActive } = useWorkspace();
  return useCallback(
    (path: string) => {
      if (!consoleActive) {
        void navigate(path);
        return;
      }
      const target = consoleLinkTarget(path);
      if (target.leaveConsole) storeConsoleMode(therapist?.id, 'clinician');
      void navigate(target.path);
    },
    [consoleActive, navigate, therapist?.id],
  );
}
