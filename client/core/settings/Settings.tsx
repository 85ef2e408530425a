import { Stack } from '@mantine/core';
import { LanguagePicker } from '../i18n/LanguagePicker';
import { NotAvailableYet } from '../ui/NotAvailableYet';
import { persistClinicianLanguage, syncClinicianLanguage } from './language';

/** The settings page: so far only the language card; the other cards come with their features. */
export function Settings() {
  return (
    <Stack gap="lg" maw={720} mx="auto" py="lg" px="md">
      <LanguagePicker persist={persistClinicianLanguage} syncFrom={syncClinicianLanguage} />
      <NotAvailableYet title="Settings" />
    </Stack>
  );
}

export default Settings;
