import { useQueries } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useParams, useLocation } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { dropLocalCopy, keepLocalCopy, localCopyKey, readLocalCopy, type LocalCopy } from '../../core/lib/localCopy';
import { fetchMap, fetchMapClient, mapKeys, type MapClient, type MapKind, saveMap } from './api';
import type { MapRecord, MapVersion } from './types';

export interface MapSnapshot<M> {
  title: string;
  summary: string;
  map: M;
}

export const clientNameOf = (client: MapClient | null | undefined) =>
  String(client?.display_name || [client?.first_name, client?.last_name].filter(Boolean).join(' ') || client?.client_id || '');

/** The page's route: a client's chart, or standalone; and whether it is the phone layout (read-only). */
export function useMapRoute() {
  const { id } = useParams();
  const phone = useLocation().pathname.startsWith('/m/');
  return { patientId: id && /^\d+$/.test(id) ? Number(id) : null, phone };
}

export function useMapRecord(kind: MapKind, patientId: number | null) {
  const [client, record] = useQueries({
    queries: [
      {
        queryKey: mapKeys.client(patientId ?? 0),
        queryFn: ({ signal }: { signal: AbortSignal }) => fetchMapClient(kind, patientId as number, signal),
        enabled: patientId !== null,
        retry: false,
      },
      {
        queryKey: mapKeys.record(kind, patientId ?? 0),
        queryFn: ({ signal }: { signal: AbortSignal }) => fetchMap(kind, patientId as number, signal),
        enabled: patientId !== null,
        retry: false,
        gcTime: 0,
      },
    ],
  });
  return { client, record };
}

/**
 * What the map page holds between opening and "Save": the map, title and summary in memory. Edits
 * not yet saved are not lost on leaving: leaving the page, closing the window or switching client
 * keeps them on this device, and the next opening offers them back.
 */
export function useMapWorkspace<M>(
  kind: MapKind,
  patientId: number | null,
  record: MapRecord | null,
  read: (value: unknown) => M,
  defaultTitle: string,
) {
  const { therapist } = useAuth();
  const localKey = patientId === null ? null : localCopyKey(kind, therapist?.id, patientId);
  const [snapshot, setSnapshot] = useState<MapSnapshot<M>>(() => ({
    title: (record?.title ?? '').trim() || defaultTitle,
    summary: record?.clinical_summary ?? '',
    map: read(record?.map),
  }));
  const [versions, setVersions] = useState<MapVersion[]>(() => (Array.isArray(record?.versions) ? record.versions : []));
  const [dirty, setDirty] = useState(false);
  const [saving, setSaving] = useState(false);
  const [offered, setOffered] = useState<LocalCopy<MapSnapshot<unknown>> | null>(null);
  const latest = useRef({ snapshot, dirty });
  latest.current = { snapshot, dirty };

  useEffect(() => {
    if (!localKey) return undefined;
    let live = true;
    void readLocalCopy<MapSnapshot<unknown>>(localKey).then((copy) => live && copy && setOffered(copy));
    const leave = () => {
      if (latest.current.dirty) void keepLocalCopy(localKey, latest.current.snapshot);
    };
    window.addEventListener('beforeunload', leave);
    window.addEventListener('pagehide', leave);
    return () => {
      live = false;
      window.removeEventListener('beforeunload', leave);
      window.removeEventListener('pagehide', leave);
      leave();
    };
  }, [localKey]);

  const update = (next: Partial<MapSnapshot<M>>) => {
    setSnapshot((current) => ({ ...current, ...next }));
    setDirty(true);
  };

  const save = async (changeNote: string): Promise<string | null> => {
    if (patientId === null) return null;
    setSaving(true);
    const sent = latest.current.snapshot;
    try {
      await saveMap(kind, patientId, { title: sent.title, map: sent.map, clinical_summary: sent.summary, change_note: changeNote });
    } catch (error) {
      if (localKey) void keepLocalCopy(localKey, sent);
      return error instanceof Error && error.message ? error.message : translate('Save failed');
    } finally {
      setSaving(false);
    }
    if (latest.current.snapshot === sent) setDirty(false);
    if (localKey) void dropLocalCopy(localKey);
    try {
      const fresh = await fetchMap(kind, patientId);
      if (Array.isArray(fresh.versions)) setVersions(fresh.versions);
    } catch {
      // The list refreshes on the next opening.
    }
    return null;
  };

  const restore = () => {
    if (!offered) return;
    const data = offered.data;
    update({
      title: typeof data.title === 'string' ? data.title : snapshot.title,
      summary: typeof data.summary === 'string' ? data.summary : snapshot.summary,
      map: read(data.map),
    });
    setOffered(null);
  };
  const discard = () => {
    if (localKey) void dropLocalCopy(localKey);
    setOffered(null);
  };

  return { snapshot, update, versions, dirty, saving, save, offered, restore, discard };
}
