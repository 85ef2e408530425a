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
