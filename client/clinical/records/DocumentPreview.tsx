import { Center, Loader, Modal, Stack, Text } from '@mantine/core';
import { getDocument, GlobalWorkerOptions } from 'pdfjs-dist/legacy/build/pdf.mjs';
// Bundled with the app, so a preview needs nothing from outside.
import workerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';
import { useEffect, useRef, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { fetchBlob, type ChartDocument } from './api';

GlobalWorkerOptions.workerSrc = workerUrl;

const MAX_PAGES = 20;
const PAGE_WIDTH = 640;

/** Draws a PDF's pages into a container: no scripts, no fonts fetched, nothing evaluated. */
async function renderPdf(bytes: Uint8Array, into: HTMLElement, cancelled: () => boolean): Promise<void> {
  const pdf = await getDocument({ data: bytes, isEvalSupported: false, enableXfa: false, verbosity: 0 }).promise;
  try {
    for (let number = 1; number <= Math.min(pdf.numPages, MAX_PAGES) && !cancelled(); number += 1) {
      const page = await pdf.getPage(number);
      const base = page.getViewport({ scale: 1 });
      const viewport = page.getViewport({ scale: Math.min(PAGE_WIDTH, into.clientWidth || PAGE_WIDTH) / base.width });
      const canvas = document.createElement('canvas');
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.style.maxWidth = '100%';
      canvas.style.border = '1px solid var(--mantine-color-gray-3)';
      canvas.setAttribute('aria-label', translate('Page {n}', { n: number }));
      into.appendChild(canvas);
      await page.render({ canvas, viewport }).promise;
    }
  } finally {
    void pdf.destroy();
  }
}

/** A document shown in the page: a PDF's pages, or the image itself. */
export function DocumentPreview({ path, document: doc, onClose }: { path: string; document: ChartDocument; onClose: () => void }) {
  const pagesRef = useRef<HTMLDivElement>(null);
  const [image, setImage] = useState<string | null>(null);
  const [state, setState] = useState<'loading' | 'ready' | 'failed'>('loading');
  const [failure, setFailure] = useState('');

  useEffect(() => {
    let cancelled = false;
    let url: string | null = null;
    fetchBlob(path, phrase('Could not open the document'))
      .then(async (blob) => {
        if (cancelled) return;
        if (doc.is_image) {
          url = URL.createObjectURL(blob);
          setImage(url);
        } else if (pagesRef.current) await renderPdf(new Uint8Array(await blob.arrayBuffer()), pagesRef.current, () => cancelled);
        if (!cancelled) setState('ready');
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setFailure(error instanceof Error && error.message ? error.message : translate('Could not open the document'));
        setState('failed');
      });
    return () => {
      cancelled = true;
      if (url) URL.revokeObjectURL(url);
    };
  }, [path, doc.is_image]);

  return (
    <Modal opened onClose={onClose} title={doc.document_label || doc.original_name} size="xl">
      <Stack gap="sm" data-testid="document-preview">
        {state === 'loading' && (
          <Center py="md">
            <Loader size="sm" aria-label={translate('Loading…')} />
          </Center>
        )}
        {state === 'failed' && (
          <Text size="sm" c="red" role="alert">
            {failure}
          </Text>
        )}
        {image && <img src={image} alt={doc.document_label || doc.original_name} style={{ maxWidth: '100%', borderRadius: 4 }} />}
        <Stack gap="sm" ref={pagesRef} align="center" data-testid="pdf-pages" />
      </Stack>
    </Modal>
  );
}
