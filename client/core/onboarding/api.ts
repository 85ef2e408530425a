import { getJson, sendJson } from '../api';

export interface TraineeState {
  step?: number;
  skipped_steps?: number[];
  completed?: boolean;
  data?: {
    school_email?: string | null;
    school_email_verified?: boolean;
    training_program?: string | null;
    expected_graduation_year?: number | null;
    discipline?: string | null;
    practice_state?: string | null;
    supervisors?: { role?: string; name?: string | null; email?: string | null; site_name?: string | null }[];
  };
}

export interface AssociateData {
  practice_setting?: string | null;
  credential_number?: string | null;
  licensure_board?: string | null;
  supervisor_name?: string | null;
  supervisor_license?: string | null;
  associate_registration_date?: string | null;
  licensure_target_date?: string | null;
  dashboard_focus?: string[];
}

export interface AssociateState {
  step?: number;
  completed?: boolean;
  data?: AssociateData;
}

export const onboardingKeys = {
  trainee: ['onboarding', 'trainee'] as const,
  associate: ['onboarding', 'associate'] as const,
};

export const fetchTraineeState = () => getJson<TraineeState>('/onboarding/state', { fallback: 'Could not load onboarding state.' });
export const saveTraineeStep = (n: number, body: unknown) =>
  sendJson<TraineeState>('PUT', `/onboarding/step/${n}`, body, { fallback: 'Could not save this step.' });
export const skipTraineeStep = (n: number) =>
  sendJson<TraineeState>('POST', `/onboarding/skip/${n}`, undefined, { fallback: 'Could not skip this step.' });
export const completeTrainee = () => sendJson('POST', '/onboarding/complete', undefined, { fallback: 'Could not finish setup.' });
export const sendSchoolVerification = (email: string) =>
  sendJson<{ sent_to?: string }>('POST', '/onboarding/school-email/verify-send', email.trim() ? { email: email.trim() } : {}, {
    fallback: 'Could not send verification email.',
  });
export const createSampleCase = () =>
  sendJson<{ patient?: { id?: number } }>('POST', '/onboarding/sample-case', undefined, { fallback: 'Could not create the sample case.' });
export const createFirstCase = (body: unknown) =>
  sendJson<{ id?: number; patient?: { id?: number } }>('POST', '/patients', body, { fallback: 'Could not create the case.' });

/** The profile text is a nicety: its answer is not waited for and a failure changes nothing. */
export function postProfileText(text: string): void {
  void sendJson('POST', '/onboarding/soul', { response: text }, { fallback: 'Could not save.' }).catch(() => {});
}

export const fetchAssociateState = () =>
  getJson<AssociateState>('/onboarding/associate/state', { fallback: 'Could not load onboarding state.' });
export const saveAssociateStep = (n: number, data: AssociateData) =>
  sendJson<{ step?: number }>('PUT', `/onboarding/associate/step/${n}`, data, { fallback: 'Could not save this step.' });
export const completeAssociate = (data: AssociateData) =>
  sendJson('POST', '/onboarding/associate/complete', data, { fallback: 'Could not finish setup.' });
