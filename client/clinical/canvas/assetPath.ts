// Evaluated before the whiteboard's own module: it reads this to find its fonts, and without it
// would fetch them from a public package CDN. They are served from this build instead.
declare global {
  interface Window {
    EXCALIDRAW_ASSET_PATH?: string | string[];
  }
}

export const WHITEBOARD_ASSET_DIR = 'excalidraw-assets/';

window.EXCALIDRAW_ASSET_PATH = new URL(`/${WHITEBOARD_ASSET_DIR}`, window.location.href).href;
