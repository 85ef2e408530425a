import { Center, Loader } from '@mantine/core';
import { Suspense, type ReactNode } from 'react';
import { useFeatures } from '../features/registry';
import { translate } from '../i18n';
import { NotAvailableYet } from '../ui/NotAvailableYet';
import { lazyPage } from './pages';

/** The centred spinner while a page module loads. */
export function PageLoader() {
  return (
    <Center mih="50vh" role="status" aria-label={translate('Loading…')}>
      <Loader />
    </Center>
  );
}

export function PageSuspense({ children }: { children: ReactNode }) {
  return <Suspense fallback={<PageLoader />}>{children}</Suspense>;
}

export function Page({ name }: { name: string }) {
  const entry = useFeatures().pages.get(name);
  if (!entry) throw new Error(`No feature offers the page "${name}"`);
  if ('unbuilt' in entry) return <NotAvailableYet title={entry.unbuilt} />;
  const Component = lazyPage(name, entry);
  return <Component />;
}
