export type Gender = 'female' | 'male' | 'nonbinary' | 'unknown';
export type RelationshipType = 'parent_child' | 'partner' | 'former_partner' | 'sibling' | 'emotional';

export interface Person {
  id: string;
  name: string;
  role: string;
  gender: Gender;
  age?: number | null;
  birthYear?: number | null;
  deathYear?: number | null;
  deceased: boolean;
  lgbtq: boolean;
  trans?: 'man' | 'woman';
  tags: string[];
  notes: string;
  x: number;
  y: number;
}

export interface Relationship {
  id: string;
  from: string;
  to: string;
  type: RelationshipType;
  quality: string;
  status?: string;
  marriageDate?: string;
  endDate?: string;
  label: string;
  notes: string;
}

export interface Annotation {
  id: string;
  text: string;
  x: number;
  y: number;
  width: number;
}

export interface Household {
  id: string;
  kind: 'household';
  label: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface LifeEvent {
  id: string;
  year: string;
  label: string;
  notes: string;
}

export interface Viewport {
  x: number;
  y: number;
  scale: number;
}

export interface GenogramMap {
  version: 1;
  people: Person[];
  relationships: Relationship[];
  annotations: Annotation[];
  households: Household[];
  events: LifeEvent[];
  viewport: Viewport;
}

export interface EcomapNode {
  id: string;
  label: string;
  category: string;
  kind: 'center' | 'system';
  x: number;
  y: number;
  notes: string;
}

export interface EcomapConnection {
  id: string;
  from: string;
  to: string;
  quality: string;
  flow: 'none' | 'toward_client' | 'away_from_client' | 'bidirectional';
  label: string;
  notes: string;
}

export interface EcomapMap {
  version: 1;
  nodes: EcomapNode[];
  connections: EcomapConnection[];
  annotations: Annotation[];
  viewport: Viewport;
}

export interface MapVersion {
  id: number | string;
  change_note?: string | null;
  created_at?: string | null;
}

export interface MapDraft {
  map: unknown;
  clinicalSummary?: string;
  insights?: string[];
  sourceDocumentId?: number;
}

/** The record GET "/patients/:id/genogram" (or "/ecomap") answers. */
export interface MapRecord {
  title?: string | null;
  map?: unknown;
  clinical_summary?: string | null;
  versions?: MapVersion[] | null;
  ai_draft?: MapDraft | null;
}

export const CANVAS_WIDTH = 1200;
export const CANVAS_HEIGHT = 760;
export const GRID = 38;
