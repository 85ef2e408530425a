import { phrase } from '../../core/i18n';
import { IconSchool } from '@tabler/icons-react';
import { unbuilt, type FeatureManifest } from '../../core/features/manifest';
import { associateArea, traineeArea } from '../../core/routes/wraps';

/** Exam preparation: questions, a practice client and the clinical reference. */
export const examFeature: FeatureManifest = {
  name: 'exam',
  pages: {
    ExamPrep: unbuilt('Exam Prep'),
    PracticeClient: unbuilt('Practice client'),
    ClinicalReference: unbuilt('Clinical reference'),
  },
  routes: [
    { path: '/t/exam-prep', phone: '/m/exam-prep', page: 'ExamPrep', guards: [traineeArea] },
    { path: '/a/exam-prep', page: 'ExamPrep', guards: [associateArea] },
    { path: '/t/practice', phone: '/m/practice', page: 'PracticeClient', guards: [traineeArea] },
    { path: '/t/reference', phone: '/m/reference', page: 'ClinicalReference', guards: [traineeArea] },
  ],
  nav: [{ label: 'Exam Prep', icon: IconSchool }],
  titles: { 'exam-prep': phrase('Exam Prep'), practice: phrase('Practice client'), reference: phrase('Clinical reference') },
};
