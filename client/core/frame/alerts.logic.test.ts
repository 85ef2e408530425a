import { describe, expect, it } from 'vitest';
import { alertDestination, type AlertRow } from './alerts.logic';

const alert = (fields: Partial<AlertRow>): AlertRow => ({ id: 1, ...fields });

describe('alert destinations', () => {
  // type, with chart 12 (desktop), without a chart (desktop), with chart 12 (phone)
  it.each([
    [
      'OVERDUE_ASSESSMENT',
      '/patients/12?tab=assessments&focus=assessments',
      '/outcomes',
      '/m/clients/12?tab=assessments&focus=assessments',
    ],
    [
      'ASSESSMENT_OVERDUE',
      '/patients/12?tab=assessments&focus=assessments',
      '/outcomes',
      '/m/clients/12?tab=assessments&focus=assessments',
    ],
    [
      'FOLLOW_UP_ASSESSMENT',
      '/patients/12?tab=assessments&focus=assessments',
      '/outcomes',
      '/m/clients/12?tab=assessments&focus=assessments',
    ],
    [
      'CLIENT_ASSESSMENT_COMPLETE',
      '/patients/12?tab=assessments&focus=assessments',
      '/outcomes',
      '/m/clients/12?tab=assessments&focus=assessments',
    ],
    ['TREATMENT_PLAN_REVIEW_DUE', '/patients/12?tab=plan&focus=plan', '/patients', '/m/clients/12?tab=plan&focus=plan'],
    ['GFE_REISSUE_DUE', '/patients/12', '/patients', '/m/clients/12'],
    ['CLIENT_ATTENDANCE_PATTERN', '/patients/12', '/patients', '/m/clients/12'],
    ['COSIGN_RETURNED', '/patients/12', '/patients', '/m/clients/12'],
    ['CLIENT_MESSAGE_RISK', '/inbox?patient=12', '/inbox', '/m/inbox?patient=12'],
    ['CLIENT_FORM_RISK', '/patients/12?tab=documents&focus=documents', '/patients', '/m/clients/12?tab=docs&focus=docs'],
    ['CRISIS_WORKFLOW_OPEN', '/patients/12?tab=safety&focus=crisis', '/patients', '/m/clients/12?tab=safety&focus=crisis'],
    ['RISK_REVIEW_DUE', '/patients/12?tab=safety&focus=safety', '/patients?filter=risk', '/m/clients/12?tab=safety&focus=safety'],
    ['DETERIORATION', '/patients/12?tab=safety&focus=safety', '/patients?filter=risk', '/m/clients/12?tab=safety&focus=safety'],
    ['INTAKE_INQUIRY', '/front-desk', '/front-desk', '/m/front-desk'],
    ['CLIENT_INTAKE_CRISIS', '/front-desk', '/front-desk', '/m/front-desk'],
    ['PHONE_CALLBACK', '/inbox?patient=12', '/front-desk', '/m/inbox?patient=12'],
    [
      'PHONE_VOICEMAIL',
      '/front-desk?view=calls&filter=voicemail',
      '/front-desk?view=calls&filter=voicemail',
      '/m/front-desk?view=calls&filter=voicemail',
    ],
    ['CLIENT_APPOINTMENT_REQUEST', '/inbox', '/inbox', '/m/inbox'],
    ['INTAKE_LEAD', '/front-desk', '/front-desk', '/m/front-desk'],
    ['INTAKE_LEAD_RISK', '/front-desk', '/front-desk', '/m/front-desk'],
    ['ASSISTANT_PROPOSAL', '/needs-you', '/needs-you', '/m/needs-you'],
    ['ASSISTANT_PROPOSAL_DONE', '/needs-you', '/needs-you', '/m/needs-you'],
    ['CLIENT_PAYMENT_RECEIVED', '/billing', '/billing', '/m/billing'],
    ['CLIENT_PAYMENT_FAILED', '/billing', '/billing', '/m/billing'],
    ['CLIENT_MOOD_LOW', '/patients/12', '/outcomes', '/m/clients/12'],
    ['CLIENT_LATE_CANCEL', '/billing?client=12', '/billing', '/m/billing?client=12'],
    ['CLAIM_DENIAL', '/claims?tab=denials', '/claims?tab=denials', '/m/claims?tab=denials'],
    ['COMPLIANCE_DUE', '/compliance', '/compliance', '/m/compliance'],
    ['CREDENTIALING_CAQH_ATTESTATION_DUE', '/credentialing', '/credentialing', '/m/credentialing'],
    ['CREDENTIALING_FOLLOW_UP_DUE', '/credentialing', '/credentialing', '/m/credentialing'],
    ['CREDENTIALING_REVIEW_DUE', '/credentialing', '/credentialing', '/m/credentialing'],
    ['COSIGN_PENDING', '/practice-admin/supervision', '/practice-admin/supervision', '/m/practice-admin/supervision'],
    ['PRACTICE_INTAKE_OVERFLOW', '/practice-admin/intake', '/practice-admin/intake', '/m/practice-admin/intake'],
    ['WORKFLOW_APPROVAL', '/workflows', '/workflows', '/m/workflows'],
    ['WORKFLOW_COMPLETE', '/workflows', '/workflows', '/m/workflows'],
    ['WORKFLOW_FAILED', '/workflows', '/workflows', '/m/workflows'],
    ['GOAL_FINDING', '/patients/12', '/outcomes', '/m/clients/12'],
    ['SOMETHING_NEW', '/patients/12', '/outcomes', '/m/clients/12'],
  ])('%s', (type, withChart, withoutChart, phone) => {
    expect(alertDestination(alert({ alert_type: type, patient_id: 12 }), false)).toBe(withChart);
    expect(alertDestination(alert({ alert_type: type }), false)).toBe(withoutChart);
    expect(alertDestination(alert({ alert_type: type, patient_id: '12' }), true)).toBe(phone);
  });

  it.each<[string, Partial<AlertRow>, string]>([
    [
      'late cancel with chart and value',
      { alert_type: 'CLIENT_LATE_CANCEL', patient_id: 12, metric_value: 42 },
      '/billing?client=12&late_cancel=42',
    ],
    ['late cancel without chart', { alert_type: 'CLIENT_LATE_CANCEL', metric_value: 42 }, '/billing'],
    ['inquiry by metric value', { alert_type: 'INTAKE_INQUIRY', metric_value: '77', booking_request_id: 5 }, '/front-desk?inquiry=77'],
    ['inquiry by booking request', { alert_type: 'CLIENT_INTAKE_CRISIS', booking_request_id: 5 }, '/front-desk?inquiry=5'],
    ['callback without chart', { alert_type: 'PHONE_CALLBACK', booking_request_id: 5 }, '/front-desk?inquiry=5'],
    ['proposal with id', { alert_type: 'ASSISTANT_PROPOSAL', metric_value: 'p 9' }, '/needs-you?proposal=p%209'],
    // Chart ids that are not positive whole numbers name no chart.
    ['chart id 0', { alert_type: 'CLIENT_MOOD_LOW', patient_id: 0 }, '/outcomes'],
    ['negative chart id', { alert_type: 'CLIENT_MOOD_LOW', patient_id: -3 }, '/outcomes'],
    ['fractional chart id', { alert_type: 'CLIENT_MOOD_LOW', patient_id: 2.5 }, '/outcomes'],
    ['chart id text', { alert_type: 'CLIENT_MOOD_LOW', patient_id: 'abc' }, '/outcomes'],
  ])('%s', (_name, fields, expected) => {
    expect(alertDestination(alert(fields), false)).toBe(expected);
  });

  it.each<[string, Partial<AlertRow>, string]>([
    ['risk word in the title', { title: 'Safety check needed' }, '/patients/12?tab=safety&focus=safety'],
    ['a stem inside a word', { description: 'Client reported suicidal thoughts' }, '/patients/12?tab=safety&focus=safety'],
    ['"self-harm" with a hyphen', { description: 'Recent self-harm' }, '/patients/12?tab=safety&focus=safety'],
    ['"SI" as a word', { title: 'SI disclosed in session' }, '/patients/12?tab=safety&focus=safety'],
    ['"si" inside "session" is not risk', { title: 'Session count dropped' }, '/patients/12'],
    ['"hi" inside "this" is not risk', { title: 'Review this week' }, '/patients/12'],
    ['measurement', { title: 'PHQ-9 trend', description: 'Scores rising' }, '/patients/12?tab=assessments&focus=assessments'],
    ['risk wins over measurement', { title: 'Risk screening overdue' }, '/patients/12?tab=safety&focus=safety'],
    ['documentation', { title: 'Unsigned notes piling up' }, '/unsigned'],
    ['the type itself is read too', { alert_type: 'GOAL_FINDING', title: 'x', description: 'draft waiting' }, '/unsigned'],
  ])('goal finding: %s', (_name, fields, expected) => {
    expect(alertDestination(alert({ alert_type: 'GOAL_FINDING', patient_id: 12, ...fields }), false)).toBe(expected);
  });

  it('goal finding with risk words and no chart goes to the risk filter', () => {
    expect(alertDestination(alert({ alert_type: 'GOAL_FINDING', title: 'Crisis plan missing' }), true)).toBe('/m/clients?filter=risk');
  });

  it.each<[string, Partial<AlertRow>, boolean, string]>([
    ['its own path', { action_path: '/schedule?day=today' }, false, '/schedule?day=today'],
    ['its own phone path in the phone layout', { action_path: '/schedule', mobile_action_path: '/m/today' }, true, '/m/today'],
    ['the desktop path is not used on the phone', { action_path: '/schedule' }, true, '/m/clients/12'],
    ['a chart path with a real id', { action_path: '/patients/7?tab=plan' }, false, '/patients/7?tab=plan'],
    ['a chart path whose id is not a number', { action_path: '/patients/undefined' }, false, '/patients/12'],
    ['a phone chart path with id 0', { mobile_action_path: '/m/clients/0/session/new' }, true, '/m/clients/12'],
    // The service's path is followed only when it stays in the app.
    ['another site', { action_path: 'https://elsewhere.example/phish' }, false, '/patients/12'],
    ['a protocol-relative address', { action_path: '//elsewhere.example/x' }, false, '/patients/12'],
    ['a backslash address', { action_path: '/\\elsewhere.example' }, false, '/patients/12'],
    ['a script address', { action_path: 'javascript:alert(1)' }, false, '/patients/12'],
    ['a relative path', { action_path: 'patients/3' }, false, '/patients/12'],
  ])('%s', (_name, fields, mobile, expected) => {
    expect(alertDestination(alert({ alert_type: 'CLIENT_MOOD_LOW', patient_id: 12, ...fields }), mobile)).toBe(expected);
  });
});
