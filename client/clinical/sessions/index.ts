// What other features may use of session notes: the record, the care-unit speakers, the note
// formats and how a format's sections fill the four stored columns, and what a signed note
// hands to the step offered after signing.
export { memberName, SPEAKERS, type MemberChart, type SpeakerMap } from './careUnit.logic';
export { AfterSignSlot, type SignedNote } from './CloseoutSlot';
export { flatColumns, formatLabel, FORMATS, isNoteFormat, type Flat, type NoteFormat } from './note.logic';
export { sessionFormatLabel } from './sessions.logic';
export type { SessionRecord } from './types';
export { CosignReview, type CosignReviewRow } from './CosignReview';
