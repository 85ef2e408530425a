import { badRequest, type Fields, text } from '../http.js';

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function email(fields: Fields): string {
  const value = text(fields, 'email', { max: 254 }).toLowerCase();
  if (!EMAIL.test(value)) throw badRequest('Enter a valid email address.');
  return value;
}

export const MIN_PASSWORD_LENGTH = 8;

/** Passwords are taken as typed: spaces are part of them. */
export function password(fields: Fields, { checkLength = true } = {}): string {
  const value = text(fields, 'password', { max: 1024, trim: false });
  if (value === '') throw badRequest('Enter your password.');
  if (checkLength && value.length < MIN_PASSWORD_LENGTH) {
    throw badRequest(`Password must be at least ${MIN_PASSWORD_LENGTH} characters.`);
  }
  return value;
}
