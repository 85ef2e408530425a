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
