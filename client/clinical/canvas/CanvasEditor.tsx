import { Excalidraw, exportToBlob, exportToSvg } from '@excalidraw/excalidraw';
import '@excalidraw/excalidraw/index.css';
import type { ExcalidrawImperativeAPI } from '@excalidraw/excalidraw/types';

/**
 * The whiteboard itself, loaded only when a canvas opens. Everything that would reach outside the
 * program is off: no collaboration, no scenes loaded from or saved to files, no pictures, no
 * embedded web pages, no library browsing; the theme toggle stays.
 */

export interface CanvasScene {
  elements: readonly unknown[];
  appState: Record<string, unknown>;
  files: Record<string, unknown>;
}

export interface CanvasExporters {
  png(scene: CanvasScene): Promise<Blob>;
  svg(scene: CanvasScene): Promise<string>;
}

export const exporters: CanvasExporters = {
  png: ({ elements, appState, files }) =>
    exportToBlob({
      elements: elements as never,
      appState: { ...appState, exportBackground: true } as never,
      files: files as never,
      mimeType: 'image/png',
      quality: 1,
    }),
  svg: async ({ elements, appState, files }) =>
    (await exportToSvg({ elements: elements as never, appState: { ...appState, exportBackground: true } as never, files: files as never }))
      .outerHTML,
};

export interface CanvasEditorProps {
  initial: CanvasScene;
  readOnly: boolean;
  onReady(api: ExcalidrawImperativeAPI, exporters: CanvasExporters): void;
  onChange(scene: CanvasScene): void;
}

// The library sidebar offers libraries from the web and the web-embed tool shows outside pages:
// neither belongs in a chart.
const HIDDEN =
  '.nuvo-whiteboard .default-sidebar-trigger, .nuvo-whiteboard [data-testid="toolbar-embeddable"] { display: none !important; }';

export default function CanvasEditor({ initial, readOnly, onReady, onChange }: CanvasEditorProps) {
  return (
    <div className="nuvo-whiteboard" style={{ height: '100%' }}>
      <style>{HIDDEN}</style>
      <Excalidraw
        excalidrawAPI={(api) => onReady(api, exporters)}
        initialData={{
          elements: initial.elements as never,
          appState: initial.appState as never,
          files: initial.files as never,
          scrollToContent: false,
        }}
        onChange={(elements, appState, files) =>
          onChange({
            elements: elements.filter((e) => !e.isDeleted),
            appState: appState as unknown as Record<string, unknown>,
            files: files as Record<string, unknown>,
          })
        }
        viewModeEnabled={readOnly}
        isCollaborating={false}
        langCode="en"
        validateEmbeddable={() => false}
        UIOptions={{
          canvasActions: { loadScene: false, saveToActiveFile: false, export: false, saveAsImage: false, toggleTheme: true },
          tools: { image: false },
        }}
      />
    </div>
  );
}
