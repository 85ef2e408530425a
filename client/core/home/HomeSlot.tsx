import { Suspense } from 'react';
import { useSlot } from '../features/registry';

/** A card a feature places on a home (offered by its manifest as "home.<name>"); nothing until one does. */
export function HomeSlot({ name }: { name: string }) {
  const Card = useSlot(`home.${name}`);
  if (!Card) return null;
  return (
    <Suspense fallback={null}>
      <Card />
    </Suspense>
  );
}
