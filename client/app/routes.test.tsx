import { screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { isUnbuilt } from '../core/features/manifest';
import { fakeMobileShell, installFakeService, resetPlatform } from '../core/testing/fakeService';
import { renderPage } from '../core/testing/render';
import { signedInAs, THERAPISTS, type Role } from '../core/testing/session';
import { REGISTRY } from './registry';

const PAGES = REGISTRY.pages;
const UNBUILT_PAGES = new Set([...PAGES].filter(([, entry]) => isUnbuilt(entry)).map(([name]) => name));

const location = () => screen.getByTestId('location').textContent;

beforeEach(() => resetPlatform());
afterEach(() => resetPlatform());

describe('route table', () => {
  it('prints the routes whose page is not built yet, and lists no page that no route shows', () => {
    const unbuilt: string[] = [];
    const shown = new Set<string>(['ClinicianFrame', 'MobileFrame', 'AdminLayout']);
    for (const [group, specs] of Object.entries(REGISTRY.routes)) {
      for (const spec of specs) {
        const pages = [...(spec.page ? [spec.page] : []), ...(spec.shows ?? [])];
        for (const page of pages) {
          expect(PAGES.get(page), `${spec.path} shows ${page}`).toBeTypeOf('object');
          shown.add(page);
          if (UNBUILT_PAGES.has(page)) unbuilt.push(`${group.padEnd(9)} ${spec.path.padEnd(44)} ${page}`);
        }
      }
    }
    console.log(`Routes still showing "This page is not available yet" (${unbuilt.length}):\n${unbuilt.join('\n')}`);
    expect([...UNBUILT_PAGES].filter((page) => !shown.has(page))).toEqual([]);
    expect([...PAGES.keys()].filter((page) => !shown.has(page))).toEqual([]);
  });
});

describe('guards and redirects', () => {
  it.each([
    // role (null: signed out), stored console mode, path, where it ends
    [null, null, '/patients', '/login'],
    [null, null, '/t/dashboard', '/login'],
    [null, null, '/client/home', '/client/login'],
    [null, null, '/admin/accounts', '/admin/login'],
    [null, null, '/no/such/page', '/'],
    [null, null, '/security', '/privacy-and-compliance'],
    ['licensed', null, '/login', '/dashboard'],
    ['licensed', null, '/goals', '/dashboard'],
    ['licensed', null, '/calendar', '/schedule'],
    ['licensed', null, '/brief?appointment=5', '/schedule?appointment=5'],
    ['licensed', null, '/nuvo-brief', '/dashboard'],
    ['licensed', null, '/t/hours', '/dashboard'],
    ['licensed', null, '/a/dashboard', '/dashboard'],
    ['licensed', null, '/t/welcome', '/dashboard'],
    ['licensed', null, '/practice/settings', '/dashboard'],
    ['licensed', null, '/practice-admin/clients', '/dashboard'],
    ['associate', null, '/dashboard', '/a/dashboard'],
    ['associate', null, '/goals', '/a/dashboard'],
    ['associate', null, '/claims', '/a/dashboard'],
    ['associate', null, '/a/welcome', '/a/dashboard'],
    ['associate', null, '/t/hours', '/t/hours'],
    ['newAssociate', null, '/dashboard', '/a/welcome'],
    ['newAssociate', null, '/a/hours', '/a/welcome'],
    ['trainee', null, '/dashboard', '/t/dashboard'],
    ['trainee', null, '/front-desk', '/t/dashboard'],
    ['trainee', null, '/compliance', '/t/dashboard'],
    ['trainee', null, '/t/cases', '/patients'],
    ['trainee', null, '/t', '/t/dashboard'],
    ['owner', 'admin', '/patients', '/practice-admin'],
    ['owner', 'admin', '/settings', '/settings'],
    ['owner', 'admin', '/tasks/9', '/tasks/9'],
    ['owner', 'admin', '/dashboard', '/practice-admin'],
    ['owner', 'admin', '/practice-admin/compliance', '/practice-admin/compliance'],
    ['owner', 'clinician', '/patients', '/patients'],
    ['staffNoGroup', null, '/practice-admin', '/dashboard'],
    ['staffNoGroup', null, '/practice-admin/team', '/dashboard'],
  ])(
    '%s (mode %s) at %s ends on %s',
    async (role, mode, path, expected) => {
      if (role && mode) localStorage.setItem(`nuvo.practiceAdminMode.${THERAPISTS[role as Role].id}`, mode);
      signedInAs(role as Role | null);
      renderPage(path);
      // A redirect lands once the target page's module has loaded (navigation is a transition).
      await waitFor(() => expect(location()).toBe(expected), { timeout: 10_000 });
    },
    15_000,
  );

  it.each([
    [null, '/m/clients', '/m/login'],
    ['licensed', '/patients/4/sessions/new', '/m/clients/4/session/new'],
    ['licensed', '/patients/4/sessions/77', '/m/clients/4/session/77'],
    ['licensed', '/patients/4/genogram', '/m/clients/4/genogram'],
    ['licensed', '/patients/4', '/m/clients/4'],
    ['licensed', '/patients/4?tab=safety', '/m/clients/4?tab=safety'],
    ['licensed', '/patients/4/sessions/new?appointment=9', '/m/clients/4/session/new?appointment=9'],
    ['licensed', '/schedule?day=2026-01-02', '/m/schedule?day=2026-01-02'],
    ['licensed', '/dashboard', '/m/workspace'],
    ['licensed', '/m/goals', '/m/workspace'],
    ['licensed', '/m/brief?appointment=3', '/m/schedule?appointment=3'],
    ['trainee', '/m/front-desk', '/m/workspace'],
    ['associate', '/m/compliance', '/m/workspace'],
    ['owner', '/m/group-practice/team', '/m/practice-admin'],
  ])('in the phone layout, %s at %s ends on %s', async (role, path, expected) => {
    fakeMobileShell();
    signedInAs(role as Role | null);
    renderPage(path);
    await waitFor(() => expect(location()).toBe(expected));
  });

  it('an owner with the console active opening today on the phone goes to the console', async () => {
    fakeMobileShell();
    localStorage.setItem('nuvo.practiceAdminMode.4', 'admin');
    signedInAs('owner');
    renderPage('/m/today');
    await waitFor(() => expect(location()).toBe('/m/practice-admin'));
  });

  it.each([
    ['/patients', 'Loading Nuvo…'],
    ['/client/home', 'Loading your portal...'],
    ['/admin', 'Loading Admin…'],
  ])('while the session of %s loads: "%s"', async (path, text) => {
    const never = () => new Promise<Response>(() => {});
    installFakeService({ 'GET /auth/me': never, 'GET /auth/admin-me': never, 'GET /client-auth/me': never });
    renderPage(path);
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('an unbuilt page says so inside the frame', async () => {
    signedInAs('licensed');
    renderPage('/contacts');
    expect(await screen.findByText('This page is not available yet')).toBeInTheDocument();
    expect(screen.getByRole('heading', { level: 1, name: 'Contacts' })).toBeInTheDocument();
    expect(screen.getByRole('navigation', { name: 'Workspace navigation' })).toBeInTheDocument();
  });
});
