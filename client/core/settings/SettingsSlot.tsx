import { Loader } from '@mantine/core';
import { Suspense } from 'react';
import { useSlot } from '../features/registry';
import { translate } from '../i18n';

/**
 * A card another feature places on this page (offered by its manifest as "settings.<name>"):
 * the page carries it without knowing the feature, and shows nothing until one offers it.
 */
export function SettingsSlot({ name }: { name: string }) {
  const Card = useSlot(`settings.${name}`);
  if (!Card) return null;
  return (
    <Suspense fallback={<Loader size="sm" aria-label={translate('Loading')} />}>
      <Card />
    </Suspense>
  );
}
