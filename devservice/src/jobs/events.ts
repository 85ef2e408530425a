import { EventEmitter } from 'node:events';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';

/** How many missed events a reconnecting stream is replayed at most; older ones it reloads instead. */
export const REPLAY_LIMIT = 200;

export interface StoredEvent {
  id: number;
  payload: Fields;
}

/**
 * The live feed of one service: every event is written first (so a dropped stream can resume
 * from its last id) and then handed to the open streams of the same clinician only.
 */
export class AgentEvents {
  private readonly bus = new EventEmitter();

  constructor(private readonly db: Db) {
    this.bus.setMaxListeners(0);
  }

  publish(therapistId: number, payload: Fields): number {
    const id = Number(
      this.db
        .prepare('INSERT INTO agent_events (therapist_id, payload, created_at) VALUES (?, ?, ?)')
        .run(therapistId, JSON.stringify(payload), new Date().toISOString()).lastInsertRowid,
    );
    this.bus.emit(channel(therapistId), { id, payload } satisfies StoredEvent);
    return id;
  }

  /** The events after `afterId`, oldest first; `complete` is false when more were missed than are replayed. */
  since(therapistId: number, afterId: number): { events: StoredEvent[]; complete: boolean } {
    const rows = this.db
      .prepare('SELECT id, payload FROM agent_events WHERE therapist_id = ? AND id > ? ORDER BY id LIMIT ?')
      .all(therapistId, afterId, REPLAY_LIMIT + 1) as { id: number; payload: string }[];
    return {
      events: rows.slice(0, REPLAY_LIMIT).map((row) => ({ id: row.id, payload: JSON.parse(row.payload) as Fields })),
      complete: rows.length <= REPLAY_LIMIT,
    };
  }

  latestId(therapistId: number): number {
    const row = this.db.prepare('SELECT MAX(id) AS id FROM agent_events WHERE therapist_id = ?').get(therapistId) as {
      id: number | null;
    };
    return row.id ?? 0;
  }

  subscribe(therapistId: number, listener: (event: StoredEvent) => void): () => void {
    this.bus.on(channel(therapistId), listener);
    return () => this.bus.off(channel(therapistId), listener);
  }

  /** A day of events is plenty to resume from; older ones only take space. */
  prune(before: Date): void {
    this.db
      .prepare(
        'DELETE FROM agent_events WHERE created_at < ? AND id NOT IN (SELECT MAX(id) FROM agent_events GROUP BY therapist_id)',
      )
      .run(before.toISOString());
  }
}

const channel = (therapistId: number) => `t${therapistId}`;
