import { describe, expect, it } from 'vitest';
import { claimButtons, linesToSend, timelineOf } from './claims.logic';

describe('claims page rules', () => {
  it.each([
    ['draft', null, ['submit', 'delete', 'cms1500']],
    ['draft', { ok: false, problems: [] }, ['submit_anyway', 'delete', 'cms1500']],
    ['error', { ok: true, problems: [] }, ['submit', 'delete', 'cms1500']],
    ['submitted', null, ['refresh', 'cms1500']],
    ['accepted', null, ['refresh', 'cms1500']],
    ['paid', null, ['cms1500']],
    ['rejected', null, ['fix_resubmit', 'cms1500']],
    ['denied', null, ['fix_resubmit', 'cms1500']],
  ] as const)('a %s claim (validation %j) offers %j', (status, validation, buttons) => {
    expect(claimButtons(status, validation as never)).toEqual(buttons);
  });

  it.each([
    ['paid', 3, false, 'Paid'],
    ['accepted', 2, false, 'Paid'],
    ['submitted', 1, false, 'Paid'],
    ['denied', 1, true, 'Denied'],
    ['rejected', 1, true, 'Rejected'],
    ['error', 1, true, 'Error'],
  ] as const)('the timeline of a %s claim reaches step %i', (status, reached, failed, lastLabel) => {
    expect(timelineOf(status)).toEqual({ reached, failed, lastLabel });
  });

  it('sends only lines with a charge, in cents, one unit when blank', () => {
    expect(
      linesToSend([
        { service_date: '2026-03-02', cpt_code: '90837', units: '', charge: '175.5' },
        { service_date: '2026-03-09', cpt_code: '90834', units: '1', charge: '0' },
        { service_date: '', cpt_code: '', units: '', charge: '' },
      ]),
    ).toEqual([{ service_date: '2026-03-02', cpt_code: '90837', units: 1, charge_cents: 17550 }]);
    expect(linesToSend([{ service_date: '2026-03-02', cpt_code: '90837', units: '1', charge: '0' }])).toEqual([]);
  });
});
