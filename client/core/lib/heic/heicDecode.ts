export interface Pixels {
  width: number;
  height: number;
  /** RGBA, four bytes a pixel. */
  data: Uint8ClampedArray;
}

export class HeicUnreadable extends Error {}

let library: ReturnType<typeof load> | null = null;

// The bundle carries its WebAssembly inline, so decoding fetches nothing, here or in the web view.
function load() {
  return import('libheif-js/libheif-wasm/libheif-bundle.mjs').then((module) => module.default());
}

/** The first (primary) picture of a HEIC or HEIF file as RGBA pixels. */
export async function decodeHeic(bytes: Uint8Array): Promise<Pixels> {
  library ??= load();
  const libheif = await library;
  const images = new libheif.HeifDecoder().decode(bytes);
  const [image] = images;
  try {
    if (!image) throw new HeicUnreadable('no picture in the file');
    const width = image.get_width();
    const height = image.get_height();
    const data = new Uint8ClampedArray(width * height * 4);
    await new Promise<void>((resolve, reject) => {
      image.display({ data, width, height }, (result) => (result ? resolve() : reject(new HeicUnreadable('picture not decoded'))));
    });
    return { width, height, data };
  } finally {
    for (const each of images) each.free();
  }
}
