// What other features may use of the client list: the client record, its queries and the
// contact fields every client form shares. Everything else here is the list's own.
export { fetchPatients, patientKeys } from './api';
export { ContactPreferences, EmailPhoneFields, GenderSelect, NameFields } from './ClientFields';
export { contactMethodToSend, looksLikeEmail, parseMembers, smsConsentToSend } from './patientForm.logic';
export { isSample, measureLabel, trendMark } from './patients.logic';
export type { LatestMeasure, PatientRecord, PatientRow } from './types';
