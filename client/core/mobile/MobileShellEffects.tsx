import { Button, Center, Image, Stack, Text, Title } from '@mantine/core';
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { getToken } from '../api/request';
import { useAppLock, useAuth } from '../auth/AuthProvider';
import { translate } from '../i18n';
import { checkSessionOnResume, RESUME_CHECK_INTERVAL_MS, shouldLock, unlock } from './appLock';
import { notificationRoute, registerPush } from './push';
import { getMobileShell, isNativeMobile } from './shell';

export const APP_RESUMED_EVENT = 'nuvo:app-resumed';

/** App lock, resume checks and push, present only inside the mobile shell. */
export function MobileShellEffects() {
  const { therapist, logout, refreshTherapist } = useAuth();
  const { lockState, setLockState } = useAppLock();
  const navigate = useNavigate();
  const native = isNativeMobile();
  const lastResumeCheck = useRef(0);
  const therapistId = therapist?.id ?? null;

  // The lock check when the app starts.
  useEffect(() => {
    const shell = getMobileShell();
    if (!native || !shell) return;
    void shouldLock(shell).then((lock) => {
      if (lock) setLockState('locked');
    });
  }, [native, setLockState]);

  useEffect(() => {
    const shell = getMobileShell();
    if (!native || !shell) return undefined;
    return shell.onAppStateChange(({ isActive }) => {
      if (!isActive || !getToken()) return;
      void (async () => {
        if (await shouldLock(shell)) setLockState('locked');
        const now = Date.now();
        if (now - lastResumeCheck.current < RESUME_CHECK_INTERVAL_MS) return;
        lastResumeCheck.current = now;
        const result = await checkSessionOnResume();
        if (result.kind === 'signed-out') {
          await logout();
        } else if (result.kind === 'signed-in') {
          await refreshTherapist(result.therapist);
          window.dispatchEvent(new CustomEvent(APP_RESUMED_EVENT));
        }
      })();
    });
  }, [native, logout, refreshTherapist, setLockState]);

  useEffect(() => {
    const shell = getMobileShell();
    if (!native || !shell?.push || therapistId === null) return undefined;
    void registerPush();
    return shell.push.onNotificationTapped((data) => {
      const route = notificationRoute(data);
      if (route) void navigate(route);
    });
  }, [native, therapistId, navigate]);

  if (!native || lockState === 'idle') return null;
  const onUnlock = async () => {
    const shell = getMobileShell();
    setLockState(shell && (await unlock(shell)) ? 'idle' : 'blocked');
  };
  return (
    <Center
      pos="fixed"
      inset={0}
      bg="var(--mantine-color-body)"
      style={{ zIndex: 10000 }}
      role="dialog"
      aria-modal="true"
      aria-label={translate('Nuvo is locked')}
    >
      <Stack align="center" gap="md" p="xl" maw={360}>
        <Image src="/favicon.svg" alt="" w={56} h={56} />
        <Title order={2}>{translate('Nuvo is locked')}</Title>
        <Text c="dimmed" ta="center">
          {translate('Confirm your identity to continue.')}
        </Text>
        <Button fullWidth size="md" onClick={() => void onUnlock()}>
          {translate('Unlock Nuvo')}
        </Button>
        <Button fullWidth variant="subtle" color="gray" onClick={() => void logout()}>
          {translate('Sign out')}
        </Button>
      </Stack>
    </Center>
  );
}
