import { ENTITY_MODEL_ROOT } from '../../core/config';
import { configureEntityModel } from './entities';

// The runtime module itself loads only when a page first asks for the model.
if (ENTITY_MODEL_ROOT) {
  configureEntityModel(async () => (await import('./entityRuntime')).localEntityModel(ENTITY_MODEL_ROOT)());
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
