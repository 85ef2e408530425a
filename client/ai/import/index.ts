// What other features may use of document import: which files it can read.
export { ACCEPTED } from './documents.logic';
