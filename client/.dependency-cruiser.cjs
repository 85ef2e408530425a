// The layering the client keeps: no import circles anywhere, core imports no feature and not the
// app layer, features never import the app layer, the areas stack in LAYERS and import only
// downward, and one feature reaches another only through that feature's index.ts (its public
// surface). `npm run lint` runs it.
const FEATURES = '^(ai|clinical|practice|training)/';

/**
 * The feature areas, lowest first; core sits below all of them and the app layer above. An area
 * may import the areas before it, never those after it: clinical is the record everything else
 * reads; practice runs the practice around it (schedule, billing, portal, telehealth); training
 * serves trainees and supervisors; ai sits on top and works on all of them. A lower area that
 * shows something of a higher one offers a slot (see `core/features`) that the higher one fills.
 */
const LAYERS = ['clinical', 'practice', 'training', 'ai'];

const upward = LAYERS.slice(0, -1).map((area, i) => ({
  name: `no-upward-from-${area}`,
  severity: 'error',
  comment: `${area} sits below ${LAYERS.slice(i + 1).join(', ')}: move what both need down to core, or offer a slot the higher area fills.`,
  from: { path: `^${area}/` },
  to: { path: `^(${LAYERS.slice(i + 1).join('|')})/` },
}));

module.exports = {
  forbidden: [
    {
      name: 'no-circular',
      severity: 'error',
      comment: 'An import circle: split the shared part into a module both can import.',
      from: {},
      to: { circular: true },
    },
    {
      name: 'core-imports-no-feature',
      severity: 'error',
      comment: 'core is the ground: features register themselves through their manifests instead.',
      from: { path: '^core/' },
      to: { path: `${FEATURES}|^app/` },
    },
    {
      name: 'features-do-not-import-app',
      severity: 'error',
      comment: 'Only the app layer composes features; a feature reaches others through core.',
      from: { path: FEATURES, pathNot: '\\.test\\.tsx?$' },
      to: { path: '^app/' },
    },
    ...upward,
    {
      name: 'features-meet-through-index',
      severity: 'error',
      comment:
        'Another feature is reached through its index.ts only (tests included); export what it may use there, or move what two features share down to core.',
      from: { path: '^(ai|clinical|practice|training)/([^/]+)/' },
      to: {
        path: FEATURES,
        pathNot: ['^$1/$2/', '^(ai|clinical|practice|training)/[^/]+/index\\.tsx?$'],
      },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|dist|e2e|bench)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.app.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] },
  },
};
