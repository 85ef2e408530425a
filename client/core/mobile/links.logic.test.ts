import { describe, expect, it } from 'vitest';
import { backButtonAction, routeOpenedLink } from './links.logic';

const HOSTS = ['app.nuvo.test'];
const route = (url: string) => routeOpenedLink(url, HOSTS, 'nuvoapp');

describe('links opened from outside the phone app', () => {
  it.each([
    ['https://app.nuvo.test/verify-email?token=abc', '/m/verify-email?token=abc&source=native-app'],
    ['https://app.nuvo.test/reset-password?token=a%2Bb&x=1', '/m/reset-password?token=a%2Bb&source=native-app'],
    ['nuvoapp://verify-email?token=abc', '/m/verify-email?token=abc&source=native-app'],
    ['https://app.nuvo.test/client/messages?thread=4', '/client/messages?thread=4'],
    ['nuvoapp://client/home', '/client/home'],
    ['https://app.nuvo.test/staff/login', '/m/staff/login'],
    ['https://app.nuvo.test/practice/join/tok123', '/m/practice/join/tok123'],
    ['nuvoapp://practice/join/tok123', '/m/practice/join/tok123'],
    ['https://app.nuvo.test/m/clients/4', '/m/clients/4'],
    ['nuvoapp://m/clients/4/?tab=plan', '/m/clients/4?tab=plan'],
    ['nuvoapp://m', '/m'],
    ['HTTPS://APP.NUVO.TEST/staff/login', '/m/staff/login'],
  ])('%s → %s', (url, expected) => {
    expect(route(url)).toBe(expected);
  });

  it.each([
    ['a verification link without a token', 'https://app.nuvo.test/verify-email'],
    ['another site', 'https://elsewhere.example/client/home'],
    ['a path the app does not open from outside', 'https://app.nuvo.test/patients/4'],
    ['another scheme', 'otherapp://m/clients'],
    ['not an address', 'not a url'],
  ])('ignores %s', (_name, url) => {
    expect(route(url)).toBeNull();
  });
});

describe('the back button', () => {
  it.each([
    ['/m', true, 'leave'],
    ['/m/today', true, 'leave'],
    ['/m/clients/', true, 'leave'],
    ['/m/staff/login', true, 'leave'],
    ['/m/clients/4', true, 'back'],
    ['/m/settings', true, 'back'],
    ['/m/settings', false, 'leave'],
  ] as const)('%s (history: %s) → %s', (path, canGoBack, action) => {
    expect(backButtonAction(path, canGoBack)).toBe(action);
  });
});
