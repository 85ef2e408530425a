import { Stack } from '@mantine/core';
import { LanguagePicker } from '../../core/i18n/LanguagePicker';
import { NotAvailableYet } from '../../core/ui/NotAvailableYet';

/**
 * The portal's settings: so far only the language card. A client's choice stays on this device;
 * the portal has no account setting for it.
 */
export function ClientSettings() {
  return (
    <Stack gap="lg" maw={720} mx="auto" py="lg" px="md">
      <LanguagePicker />
      <NotAvailableYet title="Settings" />
    </Stack>
  );
}

export default ClientSettings;
