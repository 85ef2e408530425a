import { Center, Loader, Stack, Title } from '@mantine/core';
import { useAuth } from '../auth/AuthProvider';
import { isStaffAccount } from '../auth/roles';
import { UpdateSettingsCard } from '../desktop/UpdateSettingsCard';
import { translate } from '../i18n';
import { LanguagePicker } from '../i18n/LanguagePicker';
import { AppearanceCard, ComingLaterCard, PasswordCard, ProfileCard, TimeZoneCard } from './cards';
import { DefaultsCard } from './DefaultsCard';
import { PictureCard } from './PictureCard';
import { persistClinicianLanguage, syncClinicianLanguage } from './language';

const LATER_FOR_CLINICIANS = ['Nuvo Assistant', 'Proactive outreach', 'Help and app tour', 'Demo patient', 'Legal and policies'];
const LATER_FOR_STAFF = ['Help and app tour', 'Legal and policies'];

/** The account's settings: who they are, how to sign in, their time zone and how Nuvo looks. */
export function Settings() {
  const { therapist } = useAuth();
  const staff = isStaffAccount(therapist);
  if (!therapist)
    return (
      <Center py="xl">
        <Loader aria-label={translate('Loading')} />
      </Center>
    );
  return (
    <Stack gap="lg" maw={760} mx="auto" py="lg" px="md">
      <Title order={1} fz={26}>
        {translate('Settings')}
      </Title>
      <ProfileCard />
      <PictureCard />
      <PasswordCard />
      <TimeZoneCard />
      {!staff && <DefaultsCard />}
      <AppearanceCard />
      <LanguagePicker persist={persistClinicianLanguage} syncFrom={syncClinicianLanguage} />
      <UpdateSettingsCard />
      <ComingLaterCard items={staff ? LATER_FOR_STAFF : LATER_FOR_CLINICIANS} />
    </Stack>
  );
}

export default Settings;
