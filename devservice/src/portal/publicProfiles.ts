import type { FastifyPluginAsync } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { ApiError, badRequest, bodyOf, type Fields, notFound, queryOf, text } from '../http.js';

interface ProfileRow {
  therapist_id: number;
  slug: string;
  enabled: number;
  listed_in_directory: number;
  accepting_clients: number;
  display_name: string;
  headline: string;
  specialties: string;
  locations: string;
  bio: string;
  intake_insurance_panels: string;
  served_states: string;
  contact_email: string;
}

const TEXT_LIMITS: Record<string, number> = {
  display_name: 120,
  headline: 200,
  specialties: 500,
  locations: 300,
  bio: 4000,
  intake_insurance_panels: 1000,
  served_states: 200,
  contact_email: 254,
};
const SWITCHES = ['enabled', 'accepting_clients', 'listed_in_directory'] as const;
const SLUG = /^[a-z0-9](?:[a-z0-9-]{1,58}[a-z0-9])$/;

const list = (value: string) =>
  value
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean);

export const slugify = (value: string) =>
  value
    .toLowerCase()
    .normalize('NFKD')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 60);

/** What a visitor sees of a profile: no ids, nothing the clinician did not write for the public. */
export function publicView(row: ProfileRow, supervised = false): Fields {
  return {
    slug: row.slug,
    display_name: row.display_name,
    headline: row.headline,
    supervised,
    locations: list(row.locations),
    specialties: list(row.specialties),
    bio: row.bio,
    accepting_clients: row.accepting_clients === 1,
    served_states: list(row.served_states).map((s) => s.toUpperCase()),
    accepted_payers: list(row.intake_insurance_panels),
    contact_email: row.contact_email,
  };
}

function isSupervised(db: Db, therapistId: number): boolean {
  return db.prepare('SELECT credential_type FROM therapists WHERE id = ?').pluck().get(therapistId) !== 'licensed';
}

/** The live profile a slug names, or null: a page switched off is as absent as one never made. */
export function liveProfile(db: Db, slug: string): ProfileRow | null {
  const row = db.prepare('SELECT * FROM public_profiles WHERE slug = ? AND enabled = 1').get(slug.slice(0, 80)) as
    ProfileRow | undefined;
  return row ?? null;
}

function ownProfile(db: Db, therapistId: number): ProfileRow {
  const row = db.prepare('SELECT * FROM public_profiles WHERE therapist_id = ?').get(therapistId) as
    ProfileRow | undefined;
  if (row) return row;
  const t = db.prepare('SELECT first_name, last_name, email FROM therapists WHERE id = ?').get(therapistId) as {
    first_name: string;
    last_name: string;
    email: string;
  };
  const name = `${t.first_name} ${t.last_name}`.trim();
  let slug = slugify(name) || `clinician-${therapistId}`;
  if (db.prepare('SELECT 1 FROM public_profiles WHERE slug = ?').get(slug)) slug = `${slug}-${therapistId}`;
  db.prepare(
    'INSERT INTO public_profiles (therapist_id, slug, display_name, contact_email, updated_at) VALUES (?, ?, ?, ?, ?)',
  ).run(therapistId, slug, name, t.email, new Date().toISOString());
  return ownProfile(db, therapistId);
}

function editorView(row: ProfileRow, origin: string): Fields {
  return {
    ...Object.fromEntries(Object.keys(TEXT_LIMITS).map((k) => [k, row[k as keyof ProfileRow]])),
    ...Object.fromEntries(SWITCHES.map((k) => [k, row[k] === 1])),
    slug: row.slug,
    booking_url: `${origin}/book/${row.slug}`,
  };
}

/** The clinician's public profile settings and the pages visitors reach from them. */
export const publicProfileRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const origin = () => app.config.publicOrigin ?? '';

  app.get('/public-profile', async (request) => editorView(ownProfile(db, requireClinician(request)), origin()));

  app.put('/public-profile', async (request) => {
    const therapistId = requireClinician(request);
    const row = ownProfile(db, therapistId);
    const fields = bodyOf(request);
    const next: Record<string, string | number> = {};
    for (const [key, max] of Object.entries(TEXT_LIMITS)) {
      if (fields[key] === undefined) continue;
      const value = text(fields, key, { max: max + 1 });
      if (value.length > max) throw badRequest(`That is too long (at most ${max} characters).`);
      next[key] = value;
    }
    for (const key of SWITCHES) if (typeof fields[key] === 'boolean') next[key] = fields[key] ? 1 : 0;
    if (fields.slug !== undefined) {
      const slug = text(fields, 'slug', { max: 80 }).toLowerCase();
      if (!SLUG.test(slug)) throw badRequest('A page address uses 3 to 60 lowercase letters, digits and dashes.');
      const taken = db.prepare('SELECT therapist_id FROM public_profiles WHERE slug = ?').pluck().get(slug);
      if (taken !== undefined && taken !== therapistId)
        throw new ApiError(409, 'That page address is taken. Choose another.');
      next.slug = slug;
    }
    const keys = Object.keys(next);
    if (keys.length > 0) {
      // Column names come from the fixed lists above, never from the request.
      db.prepare(
        `UPDATE public_profiles SET ${keys.map((k) => `${k} = ?`).join(', ')}, updated_at = ? WHERE therapist_id = ?`,
      ).run(...keys.map((k) => next[k] as string | number), new Date().toISOString(), row.therapist_id);
    }
    return editorView(ownProfile(db, therapistId), origin());
  });

  app.get('/public/profile/:slug', async (request) => {
    const row = liveProfile(db, String((request.params as { slug: string }).slug));
    if (!row) throw notFound('This booking link is not available.');
    return { profile: publicView(row, isSupervised(db, row.therapist_id)) };
  });

  app.get('/public/directory', async (request) => {
    const query = queryOf(request);
    const q = (query.q ?? '').trim().toLowerCase().slice(0, 100);
    const payer = (query.payer ?? '').trim().toLowerCase().slice(0, 100);
    const state = (query.state ?? '').trim().toUpperCase().slice(0, 2);
    const rows = db
      .prepare('SELECT * FROM public_profiles WHERE enabled = 1 AND listed_in_directory = 1 ORDER BY display_name')
      .all() as ProfileRow[];
    const clinicians = rows
      .filter(
        (r) =>
          !q || [r.display_name, r.headline, r.specialties, r.locations, r.bio].join(' ').toLowerCase().includes(q),
      )
      .filter((r) => !payer || r.intake_insurance_panels.toLowerCase().includes(payer))
      .filter((r) => !state || list(r.served_states).some((s) => s.toUpperCase() === state))
      .map((r) => publicView(r, isSupervised(db, r.therapist_id)));
    return { clinicians };
  });

  app.get('/public/practice/:slug', async (request) => {
    const slug = String((request.params as { slug: string }).slug).slice(0, 80);
    const practices = db.prepare('SELECT id, name, logo_url, mission, values_text FROM practices').all() as {
      id: number;
      name: string;
      logo_url: string | null;
      mission: string;
      values_text: string;
    }[];
    const practice = practices.find((p) => slugify(p.name) === slug);
    if (!practice) throw notFound('This practice page is not available.');
    const rows = db
      .prepare(
        `SELECT pp.* FROM public_profiles pp JOIN practice_members m ON m.therapist_id = pp.therapist_id
         WHERE m.practice_id = ? AND m.status = 'active' AND pp.enabled = 1 ORDER BY pp.display_name`,
      )
      .all(practice.id) as ProfileRow[];
    return {
      practice: {
        name: practice.name,
        logo_url: null,
        mission: practice.mission,
        location: '',
        values: list(practice.values_text),
      },
      clinicians: rows.map((r) => publicView(r, isSupervised(db, r.therapist_id))),
    };
  });
};
