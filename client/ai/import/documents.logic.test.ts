import { expect, it } from 'vitest';
import { addFiles, kindOf, MAX_FILES } from './documents.logic';

const file = (name: string, size = 10, type = '') => new File(['x'.repeat(size)], name, { type });

it('lists the same file once and stops at twenty, saying how many were left out', () => {
  const first = addFiles([], [file('intake.pdf'), file('intake.pdf'), file('intake.pdf', 11)]);
  expect(first.list.map((entry) => [entry.file.name, entry.file.size])).toEqual([
    ['intake.pdf', 10],
    ['intake.pdf', 11],
  ]);
  const many = Array.from({ length: 19 }, (_, i) => file(`page-${i}.txt`));
  const full = addFiles(first.list, many);
  expect(full.list).toHaveLength(MAX_FILES);
  expect(full.overLimit).toBe(1);
  expect(addFiles(full.list, [file('intake.pdf')]).overLimit).toBe(0);
});

it.each([
  ['Intake.PDF', '', 'pdf'],
  ['scan', 'application/pdf', 'pdf'],
  ['packet.docx', '', 'docx'],
  ['log.txt', '', 'text'],
  ['page.HEIC', '', 'photo'],
  ['page.jpeg', 'image/jpeg', 'photo'],
  ['old.doc', 'application/msword', 'unsupported'],
])('%s (%s) is read as %s', (name, type, kind) => {
  expect(kindOf({ name, type })).toBe(kind);
});
