import { useQuery } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { useAuth } from '../auth/AuthProvider';
import { translate } from '../i18n';
import {
  completeTrainee,
  createFirstCase,
  createSampleCase,
  fetchTraineeState,
  onboardingKeys,
  saveTraineeStep,
  sendSchoolVerification,
  skipTraineeStep,
  type TraineeState,
} from './api';
import { firstCaseBody, schoolEmailVerified, traineeShownStep, type FirstCaseForm } from './wizard.logic';

const message = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : translate(fallback));

const EMPTY_CASE: FirstCaseForm = {
  preferred: '',
  first_name: '',
  last_name: '',
  email: '',
  phone: '',
  presenting_concerns: '',
  notes: '',
};

/** The trainee setup's state: what each step holds, and saving, skipping and finishing on the service. */
export function useTraineeWelcome() {
  const { therapist, refreshTherapist } = useAuth();
  const navigate = useNavigate();
  const loaded = useQuery({ queryKey: onboardingKeys.trainee, queryFn: fetchTraineeState, retry: false, refetchOnWindowFocus: false });
  const [state, setState] = useState<TraineeState | null>(null);
  const [step, setStep] = useState(1);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [ack, setAck] = useState(false);
  const [answers, setAnswers] = useState<Record<string, string>>({});
  const [training, setTraining] = useState({
    discipline: '',
    practice_state: '',
    school_email: '',
    training_program: '',
    expected_graduation_year: '',
  });
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [supervisors, setSupervisors] = useState({
    site_name_person: '',
    site_email: '',
    site_name: '',
    hasSchool: false,
    school_name: '',
    school_email: '',
  });
  const [caseChoice, setCaseChoice] = useState<'real' | null>(null);
  const [caseForm, setCaseForm] = useState<FirstCaseForm>(EMPTY_CASE);
  // The client made for "Add case and finish": a retry after a failed step save reuses it.
  const createdCase = useRef<number | null>(null);

  useEffect(() => {
    const data = loaded.data;
    if (!data || state) return;
    setState(data);
    setStep(traineeShownStep(data.step));
    const d = data.data ?? {};
    setTraining({
      discipline: d.discipline ?? '',
      practice_state: d.practice_state ?? '',
      school_email: d.school_email ?? '',
      training_program: d.training_program ?? '',
      expected_graduation_year: d.expected_graduation_year ? String(d.expected_graduation_year) : '',
    });
    const site = d.supervisors?.find((s) => s.role === 'site');
    const school = d.supervisors?.find((s) => s.role === 'school');
    setSupervisors({
      site_name_person: site?.name ?? '',
      site_email: site?.email ?? '',
      site_name: site?.site_name ?? '',
      hasSchool: !!school,
      school_name: school?.name ?? '',
      school_email: school?.email ?? '',
    });
  }, [loaded.data, state]);

  const run = async (work: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(message(failure, fallback));
    } finally {
      setBusy(false);
    }
  };
  const afterSave = (next: TraineeState) => {
    setState(next);
    setStep(traineeShownStep(next.step));
  };
  const save = (n: number, body: unknown) => run(async () => afterSave(await saveTraineeStep(n, body)), 'Could not save this step.');
  const skip = (n: number) => run(async () => afterSave(await skipTraineeStep(n)), 'Could not skip this step.');
  const finish = async (target: string) => {
    await completeTrainee();
    await refreshTherapist();
    void navigate(target, { replace: true, state: { onboarded: true } });
  };
  const finishWithCase = (kind: 'real' | 'sample') =>
    run(async () => {
      let id = createdCase.current;
      if (id === null) {
        if (kind === 'real') {
          const created = await createFirstCase(firstCaseBody(caseForm));
          id = Number(created?.id ?? created?.patient?.id);
        } else {
          id = Number((await createSampleCase())?.patient?.id);
        }
        if (!Number.isSafeInteger(id) || id <= 0)
          throw new Error(translate(kind === 'real' ? 'Could not create the case.' : 'Could not create the sample case.'));
        createdCase.current = id;
      }
      await saveTraineeStep(5, kind === 'real' ? { created_patient_id: id } : { used_sample: true });
      await finish(`/t/workspace?first=1&patient=${id}`);
    }, 'Could not finish setup.');
  const skipCase = () =>
    run(async () => {
      await saveTraineeStep(5, {});
      await finish('/t/dashboard');
    }, 'Could not finish setup.');

  const verified =
    schoolEmailVerified(state?.data?.school_email, state?.data?.school_email_verified, training.school_email) && sentTo === null;
  const sendVerification = () =>
    run(async () => {
      const answer = await sendSchoolVerification(training.school_email);
      setSentTo(answer?.sent_to ?? training.school_email.trim());
    }, 'Could not send verification email.');

  return {
    therapist,
    loaded,
    state,
    step,
    busy,
    error,
    ack,
    setAck,
    answers,
    setAnswers,
    training,
    setTraining,
    sentTo,
    supervisors,
    setSupervisors,
    caseChoice,
    setCaseChoice,
    caseForm,
    setCaseForm,
    save,
    skip,
    finishWithCase,
    skipCase,
    verified,
    sendVerification,
  };
}

export type TraineeWizard = ReturnType<typeof useTraineeWelcome>;
