// The layering of the service's areas. Each area declares in its area.ts which other areas it
// imports (`uses`); this file reads those lists, so they are the one source of truth. An area
// may import src/shared/, the top-level modules (db, http, config, the registry ...) and src/ai/,
// plus the areas it declares; src/shared/ imports no area. The declared uses must not loop, so
// there is no import circle between areas. `npm run lint` runs it.
const fs = require('node:fs');
const path = require('node:path');

const SRC = path.join(__dirname, 'src');
// Folders under src/ that are ground for every area rather than areas themselves.
const GROUND = ['shared', 'ai', 'static'];

function declaredUses() {
  const uses = new Map();
  for (const folder of fs.readdirSync(SRC)) {
    const file = path.join(SRC, folder, 'area.ts');
    if (GROUND.includes(folder) || !fs.existsSync(file)) continue;
    const match = /\buses:\s*\[([^\]]*)\]/.exec(fs.readFileSync(file, 'utf8'));
    const names = match ? [...match[1].matchAll(/'([^']+)'/g)].map((m) => m[1]) : [];
    uses.set(folder, names);
  }
  for (const [area, names] of uses)
    for (const name of names)
      if (!uses.has(name)) throw new Error(`src/${area}/area.ts uses "${name}", which is not an area folder.`);
  return uses;
}

/** The first loop in the declared uses, as a list of areas, or null. */
function loopIn(uses) {
  const state = new Map();
  const trail = [];
  const visit = (area) => {
    if (state.get(area) === 'done') return null;
    if (state.get(area) === 'open') return [...trail.slice(trail.indexOf(area)), area];
    state.set(area, 'open');
    trail.push(area);
    for (const next of uses.get(area) ?? []) {
      const found = visit(next);
      if (found) return found;
    }
    trail.pop();
    state.set(area, 'done');
    return null;
  };
  for (const area of uses.keys()) {
    const found = visit(area);
    if (found) return found;
  }
  return null;
}

const uses = declaredUses();
const loop = loopIn(uses);
if (loop) throw new Error(`The areas' declared uses loop: ${loop.join(' -> ')}. Move the shared part to src/shared/.`);

const escapeRegExp = (name) => name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const TESTS = '\\.test\\.ts$';

const areaRules = [...uses].map(([area, names]) => ({
  name: `${area}-imports-only-declared-areas`,
  severity: 'error',
  comment: `src/${area}/ imports an area its area.ts does not list in "uses": declare it, or move the shared part to src/shared/.`,
  from: { path: `^src/${escapeRegExp(area)}/`, pathNot: TESTS },
  to: {
    path: '^src/[^/]+/',
    pathNot: `^src/(${[...GROUND, area, ...names].map(escapeRegExp).join('|')})/`,
  },
}));

module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      severity: 'error',
      comment: 'An import circle: split the shared part into a module both can import.',
      from: { pathNot: TESTS },
      // A circle of type-only imports (the registry's types) loads nothing at run time.
      to: { circular: true, preCompilationOnly: false },
    },
    {
      name: 'shared-imports-no-area',
      severity: 'error',
      comment: 'src/shared/ is the ground under every area: it imports none of them.',
      from: { path: '^src/shared/', pathNot: TESTS },
      to: { path: '^src/[^/]+/', pathNot: `^src/(${GROUND.join('|')})/` },
    },
    ...areaRules,
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|dist|bench)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.js', '.json'] },
  },
};
