import { describe, expect, it } from 'vitest';
import { buildEnvelope, exportFileName, readEnvelope, sceneFingerprint } from './envelope.logic';

describe('reading a stored canvas', () => {
  it.each([
    ['no envelope', undefined, { elements: [], files: {}, background: '#ffffff', theme: 'light' }],
    [
      'elements that are not a list, files that are a list',
      { elements: { a: 1 }, files: [1] },
      { elements: [], files: {}, background: '#ffffff', theme: 'light' },
    ],
    [
      'an unknown theme and an empty background',
      { elements: [{ id: 'a' }], appState: { theme: 'blue', viewBackgroundColor: '' } },
      { elements: [{ id: 'a' }], files: {}, background: '#ffffff', theme: 'light' },
    ],
    [
      'a dark theme',
      { appState: { theme: 'dark', viewBackgroundColor: '#101010' } },
      { elements: [], files: {}, background: '#101010', theme: 'dark' },
    ],
  ])('opens %s', (_case, envelope, expected) => {
    const scene = readEnvelope(envelope);
    expect({
      elements: scene.elements,
      files: scene.files,
      background: scene.appState.viewBackgroundColor,
      theme: scene.appState.theme,
    }).toEqual(expected);
  });

  it('keeps only the view settings worth keeping, and a viewport whose bad numbers take their defaults', () => {
    const envelope = buildEnvelope(
      [],
      { theme: 'blue', zoom: { value: 1.5 }, scrollX: Number.NaN, scrollY: 40, gridSize: 20, openMenu: 'x' },
      [],
    );
    expect(Object.keys(envelope.appState).sort()).toEqual(['scrollX', 'scrollY', 'theme', 'viewBackgroundColor', 'zoom']);
    expect(envelope.viewport).toEqual({ x: 0, y: 40, scale: 1.5 });
    expect(envelope).toMatchObject({ version: 1, kind: 'clinical_canvas', files: {}, groups: [], annotations: [] });
  });
});

describe('what counts as the same drawing', () => {
  const element = (version: number) => ({ id: 'a', version, versionNonce: version * 7 });
  it.each([
    ['scrolled and zoomed only', element(2), 'Title', true],
    ['a stroke changed', element(3), 'Title', false],
    ['renamed', element(2), 'Renamed', false],
  ])('%s: same = %s', (_case, changed, title, same) => {
    expect(sceneFingerprint(title, '', [changed], {}) === sceneFingerprint('Title', '', [element(2)], {})).toBe(same);
  });
});

describe('the export file name', () => {
  it.each([
    ['Maya Brooks', 'CLT-1', 'png', 'Maya_Brooks-canvas.png'],
    ['José  Núñez, Jr.', null, 'svg', 'Jos_N_ez_Jr_-canvas.svg'],
    ['', 'CLT-009', 'png', 'CLT-009-canvas.png'],
    [null, null, 'svg', 'canvas-canvas.svg'],
  ] as const)('%s / %s → %s', (name, code, ext, file) => {
    expect(exportFileName(name, code, ext)).toBe(file);
  });
});
