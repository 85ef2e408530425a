import { Center, Loader } from '@mantine/core';
import { Suspense, type ReactNode } from 'react';
import { translate } from '../i18n';
import { lazyPage, type PageName } from './pages';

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

export function Page({ name }: { name: PageName }) {
  const Component = lazyPage(name);
  return <Component />;
}
