import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { Article, Brief } from './research.logic';

export const researchKeys = {
  briefs: ['research', 'briefs'] as const,
  news: ['research', 'news'] as const,
};

export async function fetchBriefs(): Promise<Brief[]> {
  const body = await getJson<unknown>('/research/briefs', { fallback: phrase('Could not load research syntheses.') });
  return Array.isArray(body) ? (body as Brief[]) : [];
}

export const generate = (type: 'daily' | 'crisis') =>
  sendJson('POST', '/research/generate', { type }, { fallback: phrase('Generation failed') });
export const openBrief = (id: number) =>
  sendJson('POST', `/research/briefs/${id}/open`, {}, { fallback: phrase('Could not load research syntheses.') });
export const saveBrief = (id: number) =>
  sendJson<{ saved?: boolean }>('POST', `/research/briefs/${id}/save`, {}, { fallback: phrase('Could not save this brief.') });
export const deleteBrief = (id: number) =>
  sendJson('DELETE', `/research/briefs/${id}`, undefined, { fallback: phrase('Could not delete this brief.') });

export async function fetchNews(): Promise<Article[]> {
  const body = await getJson<unknown>('/research/news?limit=5', { fallback: phrase('Could not load news.') });
  return Array.isArray(body) ? (body as Article[]) : [];
}

export const refreshNews = () => sendJson('POST', '/research/news/refresh', {}, { fallback: phrase('Could not load news.') });
