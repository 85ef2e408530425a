import { configureEntityLibrary, configureEntityModel } from './entities';

// The entity library is the floor every machine has: no files to install, fetched with the page's
// own code the first time a text is scrubbed, and kept out of the entry bundle.
configureEntityLibrary(async () => (await import('./entityLibrary')).entityLibrary);

// The runtime loads only when a page first asks for the model. The test is on the build-time
// constant itself: only then is the branch gone before the build follows the import, so that a
// build without a model ships none of the runtime (its WebAssembly alone is 14 MB).
if (__NUVO_ENTITY_MODEL_ROOT__) {
  const root = __NUVO_ENTITY_MODEL_ROOT__;
  configureEntityModel(async () => (await import('./entityRuntime')).localEntityModel(root)());
}

export { PLACEHOLDERS, countIdentifiers, scrubIdentifiers, type Placeholder, type ScrubResult } from './scrub.logic';
export {
  configureEntityLibrary,
  configureEntityModel,
  deidentifyText,
  preloadEntityLibrary,
  preloadNameModel,
  type DeidentifyResult,
  type EntityModel,
  type EntityModelLoader,
  type RawEntity,
} from './entities';
export { suggestInitials } from './initials.logic';
