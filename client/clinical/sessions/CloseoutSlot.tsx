import { Loader } from '@mantine/core';
import { Suspense, type ComponentType } from 'react';
import { useSlot } from '../../core/features/registry';

/** The closeout of a signed note, when the assistant's proposals are part of this build. */
export function CloseoutSlot({ sessionId, signedAt }: { sessionId: number; signedAt: string }) {
  const Slot = useSlot('note.closeout') as ComponentType<{ sessionId: number; signedAt: string }> | null;
  if (!Slot) return null;
  return (
    <Suspense fallback={<Loader size="sm" />}>
      <Slot sessionId={sessionId} signedAt={signedAt} />
    </Suspense>
  );
}

/** The facts of a note just signed that a feature offering a follow-up step needs. */
export interface SignedNote {
  clientId: number | null;
  sessionId: number | null;
  /** "YYYY-MM-DD" */
  date: string | null;
  minutes: number | null;
  /** Couples and families log to the relational bucket. */
  relational: boolean;
}

/**
 * What the note offers right after signing (a trainee's "log this to your hours"), filled by the
 * feature that owns the step as the slot "note.after-sign"; nothing when no feature fills it.
 */
export function AfterSignSlot({ session }: { session: SignedNote }) {
  const Slot = useSlot('note.after-sign') as ComponentType<{ session: SignedNote }> | null;
  if (!Slot) return null;
  return (
    <Suspense fallback={<Loader size="sm" />}>
      <Slot session={session} />
    </Suspense>
  );
}
