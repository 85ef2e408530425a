import { IconActivityHeartbeat } from '@tabler/icons-react';
import { useFeatures } from '../features/registry';

/** A nav item's icon, as the feature that offers the item chose it. */
export function NavIcon({ label, size = 18 }: { label: string; size?: number }) {
  const Component = useFeatures().icons.get(label) ?? IconActivityHeartbeat;
  return <Component size={size} stroke={1.7} aria-hidden />;
}
