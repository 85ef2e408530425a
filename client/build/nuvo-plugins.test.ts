// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  addScriptNonces,
  checkEntryDocument,
  resolveBuildCommit,
  resolveBuildTime,
  resolveEntityModelRoot,
  resolvePublicWebOrigin,
  resolveServiceOrigin,
  stampServiceWorker,
} from './nuvo-plugins';

const NONCE = 'nonce="__NUVO_SCRIPT_NONCE__"';
const INLINE = `<script>if ('serviceWorker' in navigator) { navigator.serviceWorker.register('/sw.js'); }</script>`;

describe('addScriptNonces', () => {
  const fixture = [
    '<!doctype html><html><head>',
    '<script type="module" crossorigin src="/assets/index-AbC.js"></script>',
    '<link rel="modulepreload" crossorigin href="/assets/vendor-XyZ.js">',
    '<SCRIPT SRC="/legacy.js"></SCRIPT>',
    '<script data-src="/not-a-source.js">window.x = 1</script>',
    '<script src="/already.js" nonce="__NUVO_SCRIPT_NONCE__"></script>',
    "<script src='/stale.js' nonce='12345'></script>",
    '</head><body><div id="root"></div>',
    INLINE,
    '</body></html>',
  ].join('\n');
  const out = addScriptNonces(fixture);

  it.each([
    ['the module entry', `<script ${NONCE} type="module" crossorigin src="/assets/index-AbC.js">`],
    ['an upper-case tag', `<script ${NONCE} SRC="/legacy.js">`],
    ['a script that already has it, once', `<script src="/already.js" ${NONCE}>`],
    ['a script with a stale nonce, replacing it', `<script src='/stale.js' ${NONCE}>`],
  ])('gives %s the placeholder', (_label, expected) => {
    expect(out).toContain(expected);
  });

  it('leaves inline scripts, look-alike attributes and links untouched', () => {
    expect(out).toContain(INLINE);
    expect(out).toContain('<script data-src="/not-a-source.js">');
    expect(out).toContain('<link rel="modulepreload" crossorigin href="/assets/vendor-XyZ.js">');
  });

  it('adds exactly one nonce per external script and is idempotent', () => {
    expect(out.match(/__NUVO_SCRIPT_NONCE__/g)).toHaveLength(4);
    expect(addScriptNonces(out)).toBe(out);
    expect(checkEntryDocument(out)).toEqual([]);
  });
});

describe('checkEntryDocument', () => {
  it('reports un-nonced external scripts and the style placeholder', () => {
    const problems = checkEntryDocument('<script src="/a.js"></script><style nonce="__NUVO_STYLE_NONCE__"></style>');
    expect(problems).toHaveLength(2);
  });
});

describe('build settings', () => {
  it.each([
    [{}, 'http://127.0.0.1:8787'],
    [{ NUVO_SERVICE_ORIGIN: 'https://api.example.test/' }, 'https://api.example.test'],
    [{ NUVO_SERVICE_ORIGIN: ' http://localhost:9000 ' }, 'http://localhost:9000'],
  ])('service origin from %o is %s', (env, expected) => {
    expect(resolveServiceOrigin(env)).toBe(expected);
  });

  it.each(['not a url', 'ftp://example.test', 'https://example.test/api', 'https://example.test/?q=1'])(
    'rejects service origin %s',
    (value) => {
      expect(() => resolveServiceOrigin({ NUVO_SERVICE_ORIGIN: value })).toThrow(/NUVO_SERVICE_ORIGIN/);
    },
  );

  it.each([
    [{}, 'http://127.0.0.1:8787'],
    [{ NUVO_SERVICE_ORIGIN: 'https://api.example.test' }, 'https://api.example.test'],
    [{ NUVO_SERVICE_ORIGIN: 'https://api.example.test', NUVO_PUBLIC_WEB_ORIGIN: 'https://app.example.test/' }, 'https://app.example.test'],
  ])('public web origin from %o is %s', (env, expected) => {
    expect(resolvePublicWebOrigin(env)).toBe(expected);
  });

  it('rejects a public web origin with a path', () => {
    expect(() => resolvePublicWebOrigin({ NUVO_PUBLIC_WEB_ORIGIN: 'https://app.example.test/x' })).toThrow(/NUVO_PUBLIC_WEB_ORIGIN/);
  });

  it('rejects a public web origin that is not http(s)', () => {
    expect(() => resolvePublicWebOrigin({ NUVO_PUBLIC_WEB_ORIGIN: 'nuvo://localhost' })).toThrow(/NUVO_PUBLIC_WEB_ORIGIN/);
  });

  it.each([
    [{}, ''],
    [{ NUVO_ENTITY_MODEL_ROOT: ' ' }, ''],
    [{ NUVO_ENTITY_MODEL_ROOT: '/models' }, '/models/'],
    [{ NUVO_ENTITY_MODEL_ROOT: '/local/models/' }, '/local/models/'],
  ])('entity model root from %o is %j', (env, expected) => {
    expect(resolveEntityModelRoot(env)).toBe(expected);
  });

  it.each(['https://cdn.example.test/models/', '//cdn.example.test/models/', 'models/', '/models/../api/', '/models?v=1', '/my models/'])(
    "rejects entity model root %s: only a path on the page's own origin",
    (value) => {
      expect(() => resolveEntityModelRoot({ NUVO_ENTITY_MODEL_ROOT: value })).toThrow(/NUVO_ENTITY_MODEL_ROOT/);
    },
  );

  it('takes the commit from the environment, else git, else "dev"', () => {
    expect(resolveBuildCommit({ NUVO_BUILD_COMMIT: 'a1b2c3' }, '/')).toBe('a1b2c3');
    expect(resolveBuildCommit({}, '/')).toBe('dev'); // "/" is no git work tree
    expect(() => resolveBuildCommit({ NUVO_BUILD_COMMIT: "x'; alert(1)" }, '/')).toThrow(/NUVO_BUILD_COMMIT/);
  });

  it('writes the build time in UTC, honouring SOURCE_DATE_EPOCH', () => {
    expect(resolveBuildTime({ SOURCE_DATE_EPOCH: '1700000000' })).toBe('2023-11-14T22:13:20.000Z');
    expect(resolveBuildTime({}, () => new Date(Date.UTC(2030, 0, 2, 3, 4, 5)))).toBe('2030-01-02T03:04:05.000Z');
  });

  it('stamps every commit placeholder in the worker and refuses a worker without one', () => {
    expect(stampServiceWorker("'nuvo-' + '__NUVO_BUILD_COMMIT__' // __NUVO_BUILD_COMMIT__", 'abc')).toBe("'nuvo-' + 'abc' // abc");
    expect(() => stampServiceWorker('no placeholder here', 'abc')).toThrow(/placeholder/);
  });
});
