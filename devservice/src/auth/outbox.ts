import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { FastifyBaseLogger } from 'fastify';

export interface OutboxMessage {
  to: string;
  subject: string;
  text: string;
  /** The link the message carries (verification, password reset), if any. */
  link?: string;
  created_at: string;
}

/**
 * Stands in for email delivery: each message is kept in memory and, when a folder is set,
 * written there as one JSON file that a developer or the end-to-end tests can open. Message
 * bodies carry one-time links, so the log names only the recipient and the subject.
 */
export class Outbox {
  readonly messages: OutboxMessage[] = [];
  private sequence = 0;

  constructor(
    private readonly dir: string | null,
    private readonly log: FastifyBaseLogger,
  ) {}

  send(message: Omit<OutboxMessage, 'created_at'>): OutboxMessage {
    const stored: OutboxMessage = { ...message, created_at: new Date().toISOString() };
    this.messages.push(stored);
    if (this.messages.length > 500) this.messages.shift();
    if (this.dir) {
      mkdirSync(this.dir, { recursive: true, mode: 0o700 });
      this.sequence += 1;
      const stamp = stored.created_at.replace(/[:.]/g, '-');
      const name = `${stamp}-${String(this.sequence).padStart(4, '0')}.json`;
      writeFileSync(path.join(this.dir, name), `${JSON.stringify(stored, null, 2)}\n`, { mode: 0o600 });
    }
    this.log.info({ to: message.to, subject: message.subject }, 'outbox: message written');
    return stored;
  }

  /** The newest message to an address, for tests. */
  latestTo(email: string): OutboxMessage | undefined {
    const wanted = email.toLowerCase();
    return [...this.messages].reverse().find((m) => m.to.toLowerCase() === wanted);
  }
}
