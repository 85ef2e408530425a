import type { FastifyRequest } from 'fastify';
import { badRequest } from '../http.js';

export type Fields = Record<string, unknown>;

export function bodyOf(request: FastifyRequest): Fields {
  const body = request.body;
  if (body === undefined || body === null) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw badRequest('The request body must be a JSON object.');
  return body as Fields;
}

/** A text field, trimmed; '' when absent. Anything but text is refused, naming the field. */
export function text(fields: Fields, key: string, { max = 200, trim = true } = {}): string {
  const value = fields[key];
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
  const result = trim ? value.trim() : value;
  if (result.length > max) throw badRequest(`"${key}" is too long.`);
  return result;
}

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
