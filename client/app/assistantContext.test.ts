import { describe, expect, it } from 'vitest';
import { pageContext } from '../ai/assistant/context.logic';
import { REGISTRY } from './registry';

const surfaceAt = (path: string) => {
  const { surface, label } = pageContext(path, REGISTRY.surfaces, null, []);
  return [surface, label];
};

describe('the assistant page context of every route, from the feature manifests', () => {
  it.each([
    ['/practice-admin', 'practice_admin_today', 'Practice — Today'],
    ['/practice-admin/comp/periods', 'practice_admin_comp', 'Practice — Compensation'],
    ['/m/practice-admin/intake', 'practice_admin_intake', 'Practice — Intake'],
    ['/practice-admin/operations', 'practice_admin_operations', 'Practice — Operations'],
    ['/practice-admin/team', 'practice_admin_team', 'Practice — Team'],
    ['/practice-admin/billing', 'practice_admin_billing', 'Practice — Billing'],
    ['/practice-admin/finances', 'practice_admin_finances', 'Practice — Finances'],
    ['/practice-admin/clients', 'practice_admin_clients', 'Practice — Clients'],
    ['/practice-admin/schedule', 'practice_admin_schedule', 'Practice — Schedule'],
    ['/practice-admin/supervision', 'practice_admin_supervision', 'Practice — Supervision'],
    ['/practice-admin/reports', 'practice_admin', 'Practice Admin'],
    ['/consult', 'consult', 'Consult'],
    ['/t/dashboard', 'trainee_dashboard', 'Trainee Dashboard'],
    ['/t/today', 'trainee_dashboard', 'Trainee Dashboard'],
    ['/t/cases', 'trainee_cases', 'Cases'],
    ['/t/workspace', 'trainee_process_notes', 'Process Notes'],
    ['/t/supervision', 'trainee_supervision', 'Supervision'],
    ['/t/learning', 'trainee_learning', 'Learning'],
    ['/t/resources', 'trainee_resources', 'Resources'],
    ['/dashboard', 'dashboard', 'Dashboard'],
    ['/schedule', 'schedule', 'Schedule'],
    ['/calendar', 'schedule', 'Schedule'],
    ['/patients', 'patients', 'Patients'],
    ['/patients/12', 'patient_detail', 'Client chart'],
    ['/patients/12/sessions/new', 'patient_detail', 'Client chart'],
    ['/workspace', 'workspace', 'Workspace'],
    ['/m/clients/3/sessions/9', 'workspace', 'Workspace'],
    ['/inbox', 'inbox', 'Inbox'],
    ['/brief', 'dashboard', 'Dashboard'],
    ['/m/nuvo-brief', 'dashboard', 'Dashboard'],
    ['/briefs', 'briefs', 'Research Synthesis'],
    ['/m/briefs', 'briefs', 'Research Synthesis'],
    ['/outcomes', 'outcomes', 'Outcomes'],
    ['/billing', 'billing', 'Billing'],
    ['/contacts', 'contacts', 'Contacts'],
    ['/settings', 'settings', 'Settings'],
    ['/patients/abc', 'nuvo', 'Nuvo'],
    ['/dashboard/extra', 'nuvo', 'Nuvo'],
    ['/unsigned', 'nuvo', 'Nuvo'],
  ])('%s → %s', (path, surface, label) => {
    expect(surfaceAt(path)).toEqual([surface, label]);
  });
});

describe('the rest of the page context', () => {
  const clients = Array.from({ length: 14 }, (_, i) => ({
    id: i + 1,
    display_name: i === 1 ? '' : `Client ${i + 1}`,
    client_id: `C-${i + 1}`,
  }));

  it('names the open chart and sends no visible clients off the client list', () => {
    const context = pageContext(
      '/patients/2/sessions/new',
      REGISTRY.surfaces,
      { credential_type: 'trainee', assistant_verbosity: 'concise' },
      [{ id: 2, client_label: 'M.R.', display_name: 'Maya R.' }],
    );
    expect(context).toMatchObject({
      patientId: 2,
      patientName: 'M.R.',
      credentialType: 'trainee',
      workspaceMode: 'agency_companion',
      responseStyle: 'concise',
      visibleClients: [],
      suggestedActions: ['Prepare session', 'Risk review', 'Draft message'],
    });
  });

  it('lists the first twelve clients on the client list, by name else chart code', () => {
    const context = pageContext('/patients', REGISTRY.surfaces, null, clients);
    expect(context.visibleClients).toHaveLength(12);
    expect(context.visibleClients[1]).toBe('C-2');
    expect(context).toMatchObject({
      credentialType: 'licensed',
      workspaceMode: 'private_practice',
      responseStyle: 'balanced',
      patientId: null,
    });
  });

  it('sends no suggestions from a surface without starters', () => {
    expect(pageContext('/settings', REGISTRY.surfaces, null, []).suggestedActions).toEqual([]);
  });
});
