import { configureEntityModel } from './entities';

// The runtime loads only when a page first asks for the model. The test is on the build-time
// constant itself: only then is the branch gone before the build follows the import, so that a
// build without a model ships none of the runtime (its WebAssembly alone is 14 MB).
if (__NUVO_ENTITY_MODEL_ROOT__) {
  const root = __NUVO_ENTITY_MODEL_ROOT__;
  configureEntityModel(async () => (await import('./entityRuntime')).localEntityModel(root)());
}

export { PLACEHOLDERS, countIdentifiers, scrubIdentifiers, type Placeholder, type ScrubResult } from './scrub.logic';
export {
  configureEntityModel,
  deidentifyText,
  preloadNameModel,
  type DeidentifyResult,
  type EntityModel,
  type EntityModelLoader,
  type RawEntity,
} from './entities';
export { suggestInitials } from './initials.logic';
