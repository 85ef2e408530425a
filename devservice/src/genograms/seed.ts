import { randomUUID } from 'node:crypto';
import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import type { Seeder } from '../seed.js';
import { saveDiagram } from './store.js';

interface Demo {
  id: number;
  name: string;
  gender: string;
}

const GENDERS: Record<string, string> = {
  female: 'female',
  woman: 'female',
  male: 'male',
  man: 'male',
  nonbinary: 'nonbinary',
  'non-binary': 'nonbinary',
};

const ago = (days: number) => new Date(Date.now() - days * 86_400_000).toISOString();

interface Family {
  people: Fields[];
  relationships: Fields[];
  events: Fields[];
  summary: string;
}

/** A small builder so each demo family reads as the family it is. */
function family(client: Demo, build: (f: ReturnType<typeof builder>) => string): Family {
  const f = builder(client);
  const summary = build(f);
  return { people: f.people, relationships: f.relationships, events: f.events, summary };
}

function builder(demo: Demo) {
  const people: Fields[] = [];
  const relationships: Fields[] = [];
  const events: Fields[] = [];
  const person = (fields: Fields) => {
    const p = { id: `person-${randomUUID()}`, tags: [], notes: '', x: 0, y: 0, ...fields };
    people.push(p);
    return p.id as string;
  };
  const line = (type: string, from: string, to: string, extra: Fields = {}) =>
    relationships.push({
      id: `relationship-${randomUUID()}`,
      from,
      to,
      type,
      quality: 'plain',
      label: '',
      notes: '',
      ...extra,
    });
  const couple = (a: string, b: string, extra: Fields = {}) => line('partner', a, b, { status: 'married', ...extra });
  const children = (a: string, b: string | null, ...kids: string[]) =>
    kids.forEach((kid) => {
      line('parent_child', a, kid);
      if (b) line('parent_child', b, kid);
    });
  const event = (year: number, label: string) => events.push({ id: `event-${randomUUID()}`, year, label, notes: '' });
  // The client is drawn with the gender the chart records, whatever the sketch assumed.
  const client = (fields: Fields) =>
    person({ role: 'client', tags: ['identified-client'], ...fields, name: demo.name, gender: demo.gender });
  return { people, relationships, events, person, line, couple, children, event, client };
}

/** Three generations, a divorce and a remarriage, a grandparent lost to heart disease, a cutoff. */
const remarriage = (client: Demo) =>
  family(client, (f) => {
    const gf = f.person({
      x: 311,
      y: 150,
      name: 'Walter',
      role: 'grandparent',
      gender: 'male',
      birthYear: 1938,
      deathYear: 2019,
      deceased: true,
      tags: ['heart-disease', 'alcohol-use'],
    });
    const gm = f.person({
      x: 515,
      y: 150,
      name: 'June',
      role: 'grandparent',
      gender: 'female',
      birthYear: 1941,
      age: 85,
      tags: ['protective'],
    });
    const father = f.person({
      x: 413,
      y: 335,
      name: 'Rick',
      role: 'father',
      gender: 'male',
      birthYear: 1962,
      tags: ['alcohol-use'],
    });
    const mother = f.person({
      x: 651,
      y: 335,
      name: 'Denise',
      role: 'mother',
      gender: 'female',
      birthYear: 1965,
      tags: ['depression'],
    });
    const step = f.person({ x: 889, y: 335, name: 'Paul', role: 'parent', gender: 'male', birthYear: 1960 });
    const client = f.client({
      x: 430,
      y: 520,
      gender: 'female',
      birthYear: 1991,
      age: 35,
      tags: ['identified-client', 'anxiety', 'trauma'],
    });
    const brother = f.person({
      x: 634,
      y: 520,
      name: 'Kyle',
      role: 'sibling',
      gender: 'male',
      birthYear: 1994,
      tags: ['substance-use'],
    });
    const half = f.person({ x: 889, y: 520, name: 'Emma', role: 'sibling', gender: 'female', birthYear: 2004 });
    f.couple(gf, gm, { marriageDate: '1960' });
    f.children(gf, gm, father);
    f.couple(father, mother, { type: 'former_partner', status: 'divorced', marriageDate: '1989', endDate: '2001' });
    f.children(father, mother, client, brother);
    f.couple(step, mother, { marriageDate: '2003' });
    f.children(step, mother, half);
    f.line('emotional', client, father, { quality: 'cutoff', label: 'no contact since 2018' });
    f.line('emotional', client, gm, { quality: 'close' });
    f.line('emotional', client, brother, { quality: 'conflict' });
    f.event(2001, 'Parents divorce');
    f.event(2018, 'Cutoff from father after his relapse');
    f.event(2019, 'Grandfather Walter dies');
    return 'Anxiety began around the parents\u2019 divorce; grandmother June is the steady support. Alcohol use runs on the father\u2019s side across two generations.';
  });

/** Twins, an adopted child and a foster placement across three generations. */
const twinsAndAdoption = (client: Demo) =>
  family(client, (f) => {
    const gf = f.person({
      x: 175,
      y: 150,
      name: 'Hector',
      role: 'grandparent',
      gender: 'male',
      birthYear: 1950,
      tags: ['diabetes'],
    });
    const gm = f.person({
      x: 379,
      y: 150,
      name: 'Rosa',
      role: 'grandparent',
      gender: 'female',
      birthYear: 1952,
      tags: ['protective'],
    });
    const client = f.client({
      x: 379,
      y: 335,
      gender: 'male',
      birthYear: 1982,
      age: 44,
      tags: ['identified-client', 'depression'],
    });
    const aunt = f.person({ x: 141, y: 335, name: 'Lucia', role: 'sibling', gender: 'female', birthYear: 1985 });
    const wife = f.person({ x: 617, y: 335, name: 'Dana', role: 'partner', gender: 'female', birthYear: 1984 });
    const twinA = f.person({
      x: 294,
      y: 520,
      name: 'Mateo',
      role: 'child',
      gender: 'male',
      birthYear: 2014,
      age: 12,
      tags: ['autism'],
    });
    const twinB = f.person({
      x: 498,
      y: 520,
      name: 'Sofia',
      role: 'child',
      gender: 'female',
      birthYear: 2014,
      age: 12,
    });
    const adopted = f.person({
      x: 702,
      y: 520,
      name: 'Jay',
      role: 'child',
      gender: 'male',
      birthYear: 2017,
      age: 9,
      tags: ['adopted-child'],
    });
    f.couple(gf, gm, { marriageDate: '1978' });
    f.children(gf, gm, client, aunt);
    f.couple(client, wife, { status: 'committed', marriageDate: '2010' });
    f.children(client, wife, twinA, twinB, adopted);
    f.line('sibling', twinA, twinB, { label: 'twins' });
    f.line('emotional', wife, twinA, { quality: 'caretaker' });
    f.line('emotional', client, gf, { quality: 'distant' });
    f.event(2014, 'Twins born');
    f.event(2020, 'Jay\u2019s adoption finalized');
    return 'Depression deepened with the caregiving load of a son with autism; the couple shares care unevenly. Rosa helps weekly.';
  });

/** A couple in treatment: her parents' long marriage and his mother's early death. */
const coupleFamily = (client: Demo) =>
  family(client, (f) => {
    const hisMother = f.person({
      x: 651,
      y: 150,
      name: 'Grace',
      role: 'mother',
      gender: 'female',
      birthYear: 1958,
      deathYear: 1999,
      deceased: true,
      tags: ['cancer'],
    });
    const hisFather = f.person({ x: 413, y: 150, name: 'Samuel', role: 'father', gender: 'male', birthYear: 1955 });
    const client = f.client({
      x: 532,
      y: 335,
      gender: 'male',
      birthYear: 1986,
      age: 40,
      tags: ['identified-client', 'grief-loss'],
    });
    const partner = f.person({
      x: 770,
      y: 335,
      name: 'Mei',
      role: 'partner',
      gender: 'female',
      birthYear: 1988,
      tags: ['anxiety'],
    });
    const baby = f.person({ x: 651, y: 520, name: '', role: 'child', gender: 'unknown', tags: ['pregnancy'] });
    f.couple(hisFather, hisMother, { marriageDate: '1983' });
    f.children(hisFather, hisMother, client);
    f.couple(client, partner, { status: 'engaged' });
    f.children(client, partner, baby);
    f.line('emotional', client, hisFather, { quality: 'distant' });
    f.event(1999, 'Mother dies of cancer');
    f.event(2026, 'Expecting first child');
    return 'Unresolved grief for his mother resurfaces with the pregnancy; Mei\u2019s anxiety rises when he withdraws.';
  });

const FAMILIES = [remarriage, twinsAndAdoption, coupleFamily];

function ecomap(name: string, systems: [string, string, string, string][]): Fields {
  const center = {
    id: `node-${randomUUID()}`,
    label: name,
    category: 'client',
    kind: 'center',
    x: 600,
    y: 380,
    notes: '',
  };
  const nodes: Fields[] = [center];
  const connections: Fields[] = [];
  systems.forEach(([label, category, quality, flow], i) => {
    const angle = ((i + 1) * 53 * Math.PI) / 180;
    const node = {
      id: `node-${randomUUID()}`,
      label,
      category,
      kind: 'system',
      x: Math.round(600 + 280 * Math.cos(angle)),
      y: Math.round(380 + 220 * Math.sin(angle)),
      notes: '',
    };
    nodes.push(node);
    connections.push({
      id: `connection-${randomUUID()}`,
      from: center.id,
      to: node.id,
      quality,
      flow,
      label: '',
      notes: '',
    });
  });
  return { version: 1, nodes, connections, annotations: [], viewport: { x: 0, y: 0, scale: 1 } };
}

const ECOMAPS: [string, string, string, string][][] = [
  [
    ['Grandmother June', 'family', 'very_strong', 'toward_client'],
    ['Call centre job', 'work-school', 'draining', 'away_from_client'],
    ['Running club', 'community', 'supportive', 'bidirectional'],
    ['Primary care', 'healthcare', 'weak', 'toward_client'],
    ['Brother Kyle', 'risk', 'stressful', 'away_from_client'],
    ['Credit card debt', 'financial', 'conflicted', 'away_from_client'],
  ],
  [
    ['School district (IEP)', 'service', 'conflicted', 'bidirectional'],
    ['Parish', 'spiritual', 'strong', 'toward_client'],
    ['Hospital shifts', 'work-school', 'stressful', 'away_from_client'],
    ['Autism parent group', 'support', 'supportive', 'bidirectional'],
    ['Adoption agency', 'service', 'weak', 'toward_client'],
  ],
];

/** Family maps for a few demo clients of each demo caseload, each with an earlier version to open. */
export const genogramSeeder: Seeder = {
  name: 'family-maps',
  run(db: Db) {
    const therapists = db
      .prepare('SELECT id FROM therapists WHERE email LIKE ? ORDER BY id')
      .pluck()
      .all(`%@${DEMO_DOMAIN}`) as number[];
    for (const therapistId of therapists) {
      const clients = db
        .prepare(
          `SELECT id, COALESCE(NULLIF(json_extract(fields, '$.display_name'), ''), json_extract(fields, '$.first_name'), client_id) AS name,
                  lower(COALESCE(json_extract(fields, '$.gender'), '')) AS gender
             FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0
              AND json_extract(fields, '$.client_type') = 'individual' ORDER BY id LIMIT 3`,
        )
        .all(therapistId) as Demo[];
      clients.forEach((client, i) => {
        const build = FAMILIES[i];
        if (!build) return;
        const f = build({ ...client, name: String(client.name), gender: GENDERS[client.gender] ?? 'unknown' });
        const map = {
          version: 1,
          people: f.people,
          relationships: f.relationships,
          annotations: [],
          households: [],
          events: f.events,
          viewport: { x: 0, y: 0, scale: 1 },
        };
        const title = `${client.name} family map`;
        // The earlier version holds the first session's sketch: the client and parents only.
        const early = new Set(
          f.people.filter((p) => ['client', 'mother', 'father', 'sibling'].includes(String(p.role))).map((p) => p.id),
        );
        const first = {
          ...map,
          people: f.people.filter((p) => early.has(p.id)),
          relationships: f.relationships.filter((r) => early.has(r.from) && early.has(r.to)),
          events: [],
        };
        saveDiagram(
          db,
          therapistId,
          client.id,
          'genogram',
          { title, clinical_summary: '', change_note: 'Saved family map', content: first },
          ago(40),
        );
        saveDiagram(
          db,
          therapistId,
          client.id,
          'genogram',
          { title, clinical_summary: f.summary, change_note: 'Added grandparents and events', content: map },
          ago(12),
        );
        const systems = ECOMAPS[i];
        if (systems) {
          saveDiagram(
            db,
            therapistId,
            client.id,
            'ecomap',
            {
              title: `${client.name} ecomap`,
              clinical_summary: '',
              change_note: 'Saved ecomap',
              content: ecomap(String(client.name), systems),
            },
            ago(9),
          );
        }
      });
    }
  },
};
