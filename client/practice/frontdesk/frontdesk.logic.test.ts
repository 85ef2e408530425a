import { describe, expect, it } from 'vitest';
import { durationLabel, flatten, mailLink, maskPhone, pickSelected, tabCounts } from './frontdesk.logic';

describe('front desk rules', () => {
  it('counts inquiries without a status as Active, and All as the total', () => {
    expect(tabCounts([{}, { status: null }, { status: 'contacted' }, { status: 'declined' }])).toEqual({
      new: 2,
      contacted: 1,
      accepted: 0,
      archived: 0,
      all: 4,
    });
  });

  it.each([
    [75, '1m 15s'],
    [120, '2m'],
    [59, '59s'],
    [0, '0s'],
    [null, null],
    [-3, null],
  ])('a %s-second call reads %s', (seconds, label) => expect(durationLabel(seconds)).toBe(label));

  it.each([
    ['(555) 123-4567', '+1...4567'],
    ['+1 510 555 0192', '+1...0192'],
    ['123', null],
    [null, null],
  ])('shows %s as %s', (phone, masked) => expect(maskPhone(phone)).toBe(masked));

  it('flattens structured intake: lists and objects joined, empties dropped', () => {
    expect(flatten({ preferred_days: ['Mon', 'Wed'], format: 'telehealth', notes: '', extra: null })).toBe(
      'Preferred days: Mon | Wed | Format: telehealth',
    );
  });

  it('keeps the selection while it is listed, else the named one, else the first', () => {
    const list = [{ id: 1 }, { id: 2 }, { id: 3 }];
    expect(pickSelected(list, 2, 3)).toBe(2);
    expect(pickSelected(list, 9, 3)).toBe(3);
    expect(pickSelected(list, null, null)).toBe(1);
    expect(pickSelected([], 1, 1)).toBeNull();
  });

  it('writes a mail link only to an e-mail address', () => {
    expect(mailLink('a@b.test', 'Hi there', 'Line 1\nLine 2')).toBe('mailto:a%40b.test?subject=Hi%20there&body=Line%201%0ALine%202');
    expect(mailLink('javascript:alert(1)', 's', 'b')).toBeNull();
    expect(mailLink(null, 's', 'b')).toBeNull();
  });
});
