import { useQuery, useQueryClient } from '@tanstack/react-query';
import { lazy, Suspense } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { fetchDocumentsToAccept } from './legal';

const LegalGateModal = lazy(() => import('./LegalGateModal'));

/** Signed-in clinicians accept the current legal documents before anything else. */
export function LegalGate() {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const queryKey = ['legal', 'current', therapist?.id ?? null];
  const { data } = useQuery({
    queryKey,
    queryFn: fetchDocumentsToAccept,
    enabled: !!therapist,
    staleTime: Infinity,
    refetchOnWindowFocus: false,
    retry: false,
  });
  if (!therapist || !data || data.length === 0) return null;
  // Keyed by clinician, so a different sign-in starts with no boxes ticked.
  return (
    <Suspense fallback={null}>
      <LegalGateModal key={String(therapist.id)} documents={data} onDone={() => queryClient.setQueryData(queryKey, [])} />
    </Suspense>
  );
}
