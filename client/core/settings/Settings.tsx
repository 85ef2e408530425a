import { Center, Loader, Stack, Tabs, Title } from '@mantine/core';
import { useSearchParams } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { isStaffAccount } from '../auth/roles';
import { UpdateSettingsCard } from '../desktop/UpdateSettingsCard';
import { phrase, translate } from '../i18n';
import { LanguagePicker } from '../i18n/LanguagePicker';
import { AppearanceCard, ComingLaterCard, PasswordCard, ProfileCard, TimeZoneCard } from './cards';
import { DefaultsCard } from './DefaultsCard';
import { AssistantCard } from './nuvo/AssistantCard';
import { DemoPatientCard } from './nuvo/DemoPatientCard';
import { OutreachCard } from './nuvo/OutreachCard';
import { persistClinicianLanguage, syncClinicianLanguage } from './language';
import { SmartComposeCard } from './PersonalizationCards';
import { PictureCard } from './PictureCard';
import { ReferralCard } from './ReferralCard';
import { CreatePracticeCard, PracticeProfileCard, TelehealthCard } from './PracticeCards';
import { sectionsFor, type SectionName } from './settings.logic';
import { SettingsSlot } from './SettingsSlot';
import { HelpCard, LegalCard, SupportCard } from './SupportCards';

/** What each section will hold once its feature arrives; named so nobody looks for a missing control. */
const LATER: Partial<Record<SectionName, string[]>> = {
  Learning: [phrase('Learning hub preferences')],
  Supervision: [phrase('Supervision preferences')],
  'Billing identity': [phrase('Billing identity and fees')],
};

const LABELS: Record<SectionName, string> = {
  Account: phrase('Account'),
  Appearance: phrase('Appearance'),
  Defaults: phrase('Defaults'),
  Learning: phrase('Learning'),
  Practice: phrase('Practice'),
  Personalization: phrase('Personalization'),
  Supervision: phrase('Supervision'),
  'Schedule & calendar': phrase('Schedule & calendar'),
  'Billing identity': phrase('Billing identity'),
  Nuvo: phrase('Nuvo'),
  Support: phrase('Support'),
};

function Section({ name, staff }: { name: SectionName; staff: boolean }) {
  const look = (
    <>
      <AppearanceCard />
      <LanguagePicker persist={persistClinicianLanguage} syncFrom={syncClinicianLanguage} />
    </>
  );
  switch (name) {
    case 'Account':
      return (
        <>
          <ProfileCard />
          <PictureCard />
          <PasswordCard />
          <TimeZoneCard />
          {!staff && <ReferralCard />}
          {!staff && look}
        </>
      );
    case 'Appearance':
      return look;
    case 'Defaults':
      return <DefaultsCard />;
    case 'Practice':
      return (
        <>
          <PracticeProfileCard />
          <TelehealthCard />
          <CreatePracticeCard />
        </>
      );
    case 'Personalization':
      return <SmartComposeCard />;
    case 'Schedule & calendar':
      return <SettingsSlot name="schedule" />;
    case 'Support':
      return (
        <>
          <HelpCard />
          <SupportCard />
          <LegalCard />
        </>
      );
    case 'Nuvo':
      return (
        <>
          <UpdateSettingsCard />
          <AssistantCard />
          <SettingsSlot name="memory" />
          <SettingsSlot name="autonomy" />
          <OutreachCard />
          <DemoPatientCard />
        </>
      );
    default:
      return <ComingLaterCard items={LATER[name] ?? []} />;
  }
}

/** The account's settings, in sections that depend on the kind of account. */
export function Settings() {
  const { therapist } = useAuth();
  const [params, setParams] = useSearchParams();
  if (!therapist)
    return (
      <Center py="xl">
        <Loader aria-label={translate('Loading')} />
      </Center>
    );
  const staff = isStaffAccount(therapist);
  const sections = sectionsFor(staff, therapist.credential_type);
  // The account-stage request opens the support dialog, which lives in Support.
  const asked = params.get('feedback') === 'tier' ? 'Support' : params.get('section');
  const current = sections.find((section) => section === asked) ?? sections[0]!;
  const choose = (value: string | null) => {
    if (!value) return;
    const next = new URLSearchParams(params);
    next.set('section', value);
    setParams(next, { replace: true });
  };
  return (
    <Stack gap="lg" maw={820} mx="auto" py="lg" px="md">
      <Title order={1} fz={26}>
        {translate('Settings')}
      </Title>
      <Tabs value={current} onChange={choose} variant="pills" keepMounted={false}>
        <Tabs.List aria-label={translate('Settings sections')}>
          {sections.map((section) => (
            <Tabs.Tab key={section} value={section}>
              {translate(LABELS[section])}
            </Tabs.Tab>
          ))}
        </Tabs.List>
        {sections.map((section) => (
          <Tabs.Panel key={section} value={section} pt="lg">
            <Stack gap="lg">
              <Section name={section} staff={staff} />
            </Stack>
          </Tabs.Panel>
        ))}
      </Tabs>
    </Stack>
  );
}

export default Settings;
