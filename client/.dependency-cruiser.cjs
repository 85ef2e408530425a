// The layering the client keeps: no import circles anywhere, core imports no feature and not the
// app layer, and features never import the app layer. `npm run lint` runs it.
const FEATURES = '^(ai|clinical|practice|training)/';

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
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '^(node_modules|dist|e2e|bench)/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.app.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] },
  },
};
