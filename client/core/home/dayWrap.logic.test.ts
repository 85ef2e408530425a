import { describe, expect, it } from 'vitest';
import { isClosedOut, outcomeText, personName, wrapHeadline, type WrapState } from './dayWrap.logic';

const state = (over: Partial<WrapState>): WrapState => ({ loading: false, error: null, unsigned: 0, openAppointments: 0, ...over });

describe('day wrap-up', () => {
  it.each([
    [state({ loading: true }), 'Loading...', false],
    [state({}), 'Nothing pending', true],
    [state({ unsigned: 1 }), '1 item to close out', false],
    [state({ unsigned: 2, openAppointments: 1 }), '3 items to close out', false],
    // A failed load is never a closed day.
    [state({ error: 'Something went wrong.' }), 'Could not load', false],
  ])('%j', (s, headline, closed) => {
    expect(wrapHeadline(s)).toBe(headline);
    expect(isClosedOut(s)).toBe(closed);
  });

  it.each([
    ['happened', true, 'Confirmed — 1 hour logged ✓'],
    ['happened', false, 'Confirmed ✓'],
    ['no_show', true, 'Recorded ✓'],
    ['cancelled', false, 'Recorded ✓'],
  ] as const)('%s, hours %s', (outcome, hours, text) => expect(outcomeText(outcome, hours)).toBe(text));

  it.each([
    [{ patient_name: 'A', display_name: 'B' }, 'A'],
    [{ client_name: 'C' }, 'C'],
    [{ first_name: 'Dee', last_name: 'Ray' }, 'Dee Ray'],
    [{}, 'Client'],
  ])('%j is %s', (row, name) => expect(personName(row, 'Client')).toBe(name));
});
