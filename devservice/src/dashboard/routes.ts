import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, forbidden, integerField, publicOrigin, queryOf } from '../http.js';
import {
  associateState,
  completeWizard,
  confirmSchoolEmail,
  associateData,
  saveAssociateStep,
  saveTraineeStep,
  skipTraineeStep,
  startSchoolEmailCheck,
  stepNumber,
  traineeState,
} from './onboarding.js';
import { associateSummary, traineeBrief } from './homes.js';
import { birthdays, clinicianOf, licensedSummary, readiness, stats } from './store.js';

const stepOf = (request: FastifyRequest) => stepNumber((request.params as { n?: string }).n);

/** The homes' summaries and the setup wizards of new trainees and associates. */
export const dashboardRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  const ofCredential = (request: FastifyRequest, credential: string) => {
    const id = me(request);
    if (clinicianOf(db, id).credential_type !== credential) throw forbidden();
    return id;
  };

  app.get('/stats', async (request) => stats(db, me(request)));
  app.get('/readiness', async (request) => readiness(db, me(request)));
  app.get('/licensed/dashboard', async (request) => licensedSummary(db, me(request)));
  app.get('/associate/dashboard', async (request) => associateSummary(db, me(request)));
  app.get('/agent/trainee/daily-brief', async (request) => traineeBrief(db, me(request)));
  app.get('/patients/birthdays', async (request) => {
    const days = integerField(queryOf(request), 'days', 0, 366) ?? 14;
    return { birthdays: birthdays(db, me(request), days) };
  });

  app.get('/onboarding/state', async (request) => traineeState(db, ofCredential(request, 'trainee')));
  app.put('/onboarding/step/:n', async (request) =>
    saveTraineeStep(db, ofCredential(request, 'trainee'), stepOf(request), bodyOf(request)),
  );
  app.post('/onboarding/skip/:n', async (request) =>
    skipTraineeStep(db, ofCredential(request, 'trainee'), stepOf(request)),
  );
  app.post('/onboarding/complete', async (request) => completeWizard(db, ofCredential(request, 'trainee'), 'trainee'));
  // The wizard's profile text goes to "/onboarding/soul", served once by the assistant's area.
  app.post('/onboarding/school-email/verify-send', async (request) => {
    const therapistId = ofCredential(request, 'trainee');
    const { email, token } = startSchoolEmailCheck(db, therapistId, bodyOf(request));
    const link = `${publicOrigin(app)}/api/onboarding/school-email/confirm?token=${encodeURIComponent(token)}`;
    app.outbox.send({
      to: email,
      subject: 'Confirm your school email for Nuvo',
      text: `Open this link to confirm your school email:\n${link}\n\nIt works once, for 24 hours.`,
      link,
    });
    return { sent_to: email };
  });
  app.get('/onboarding/school-email/confirm', async (request) => {
    const email = confirmSchoolEmail(db, queryOf(request).token ?? '');
    return { verified: true, email };
  });

  app.get('/onboarding/associate/state', async (request) => associateState(db, ofCredential(request, 'associate')));
  app.put('/onboarding/associate/step/:n', async (request) =>
    saveAssociateStep(db, ofCredential(request, 'associate'), stepOf(request), bodyOf(request)),
  );
  app.post('/onboarding/associate/complete', async (request) =>
    completeWizard(db, ofCredential(request, 'associate'), 'associate', associateData(bodyOf(request))),
  );
};
