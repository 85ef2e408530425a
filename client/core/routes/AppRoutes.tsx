import type { ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import { PracticeAdminLock, RequireAdmin, RequireClinician } from './guards';
import { Page, PageSuspense } from './Page';
import type { RouteEntry } from '../features/manifest';
import { useFeatures } from '../features/registry';

function content(spec: RouteEntry): ReactNode {
  const shown = spec.page ? <Page name={spec.page} /> : spec.element;
  return (spec.guards ?? []).reduceRight<ReactNode>((inner, wrap) => wrap(inner), shown);
}

/** Routes of a layout; the one at the layout's own path is its index. */
function routes(specs: RouteEntry[], layoutPath?: string) {
  return specs.map((spec) =>
    spec.path === layoutPath ? (
      <Route key={spec.path} index element={content(spec)} />
    ) : (
      <Route key={spec.path} path={spec.path} element={content(spec)} />
    ),
  );
}

/** The one route table: every path the client answers, its guards and its page. */
export function AppRoutes() {
  const { routes: table } = useFeatures();
  return (
    <PageSuspense>
      <Routes>
        {routes(table.public)}
        {routes(table.portal)}
        {routes(table.entry)}
        <Route
          element={
            <RequireClinician>
              <PracticeAdminLock>
                <Page name="ClinicianFrame" />
              </PracticeAdminLock>
            </RequireClinician>
          }
        >
          {routes(table.clinician)}
        </Route>
        <Route
          path="/m"
          element={
            <RequireClinician>
              <Page name="MobileFrame" />
            </RequireClinician>
          }
        >
          {routes(table.mobile, '/m')}
        </Route>
        <Route
          path="/admin"
          element={
            <RequireAdmin>
              <Page name="AdminLayout" />
            </RequireAdmin>
          }
        >
          {routes(table.admin, '/admin')}
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
    </PageSuspense>
  );
}
