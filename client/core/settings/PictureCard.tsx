import { Avatar, Button, FileButton, Group, Stack, Text } from '@mantine/core';
import { useRef } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { translate } from '../i18n';
import { plainDirection } from '../lib/bidi';
import { initials } from '../frame/UserMenu';
import { Outcome, SettingsCard, useSave } from './cards';
import { PictureError, pictureDataUrl, pictureSource } from './picture';
import { updateProfile } from './profile';

/** The picture in the account menu: scaled here, stored on the clinician record. */
export function PictureCard() {
  const { therapist, refreshTherapist } = useAuth();
  const reset = useRef<() => void>(null);
  const save = useSave();
  const current = pictureSource(therapist?.avatar_url);
  const name = therapist?.full_name || therapist?.email || '';

  const choose = (file: File | null) => {
    if (!file) return;
    void save.run(async () => {
      try {
        let url: string;
        try {
          url = await pictureDataUrl(file);
        } catch (failure) {
          throw new Error(translate(failure instanceof PictureError ? failure.message : 'Could not process that image.'), {
            cause: failure,
          });
        }
        const answer = await updateProfile({ avatar_url: url }, 'Failed to update profile picture');
        await refreshTherapist(answer.therapist);
      } finally {
        // The same file can be chosen again after a failure.
        reset.current?.();
      }
    });
  };

  const remove = () =>
    save.run(async () => {
      const answer = await updateProfile({ avatar_url: '' }, 'Failed to remove profile picture');
      await refreshTherapist(answer.therapist);
    });

  return (
    <SettingsCard title="Profile picture" description="Shown in your account menu. JPEG, PNG or WebP; it is scaled down on this device.">
      <Group gap="lg" align="center">
        <Avatar src={current} size={72} radius="xl" color="nuvo" variant="filled" alt={translate('Your profile picture')}>
          {initials(plainDirection(name))}
        </Avatar>
        <Stack gap="xs">
          <Group gap="sm">
            <FileButton onChange={choose} accept="image/*,.heic,.heif" resetRef={reset}>
              {(props) => (
                <Button {...props} loading={save.busy} variant="light">
                  {current ? translate('Change picture') : translate('Upload picture')}
                </Button>
              )}
            </FileButton>
            <Button variant="subtle" color="red" onClick={() => void remove()} disabled={!current || save.busy}>
              {translate('Remove picture')}
            </Button>
          </Group>
          {!current && (
            <Text size="xs" c="dimmed">
              {translate('No picture yet: your initials are shown instead.')}
            </Text>
          )}
        </Stack>
      </Group>
      <Outcome error={save.error} confirmed={save.confirmed} message={current ? 'Profile picture saved.' : 'Profile picture removed.'} />
    </SettingsCard>
  );
}
