import { afterEach, expect, test, vi } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { renderInSessions } from '../../core/testing/render';
import { EMPTY_FORM, type WorkspaceForm } from './form';
import { ExtractedText, IntakeImportButton, type ImportedDocument } from './IntakeImport';

vi.setConfig({ testTimeout: 20_000 });
afterEach(() => vi.unstubAllGlobals());

const TEXT = 'Name: Jordan Rivera\nPresenting problem: Panic attacks at work.\nMood: anxious';
const ANSWER = {
  fileName: 'intake.txt',
  extractedText: TEXT,
  fields: {
    displayName: 'Jordan Rivera',
    firstName: 'Jordan',
    lastName: 'Rivera',
    presentingProblem: 'Panic attacks at work.',
    mseStructured: { mood: 'Anxious' },
  },
  draftSections: {},
};

function answerWith(response: () => Response) {
  const uploads: File[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input instanceof Request ? input.url : input);
      if (url.endsWith('/ai/intake-import') && init?.body instanceof FormData) {
        uploads.push(init.body.get('file') as File);
        return response();
      }
      return Response.json({ error: 'Not signed in' }, { status: 401 });
    }),
  );
  return uploads;
}

/** The button over a form it owns, showing the form and the last notice as text. */
function Harness({ start }: { start: WorkspaceForm }) {
  const [form, setForm] = useState(start);
  const [notice, setNotice] = useState('');
  const [document, setDocument] = useState<ImportedDocument | null>(null);
  return (
    <>
      <IntakeImportButton form={form} onForm={setForm} onDocument={setDocument} onNotice={(n) => setNotice(`${n.tone}: ${n.text}`)} />
      <output data-testid="form">{JSON.stringify(form)}</output>
      <output data-testid="notice">{notice}</output>
      {document && <ExtractedText document={document} />}
    </>
  );
}

const shownForm = () => JSON.parse(screen.getByTestId('form').textContent ?? '{}') as WorkspaceForm;

function importFile(start: WorkspaceForm) {
  renderInSessions(<Harness start={start} />, '/workspace');
  const input = document.querySelector('input[type=file]') as HTMLInputElement;
  fireEvent.change(input, { target: { files: [new File([TEXT], 'intake.txt', { type: 'text/plain' })] } });
}

test('fills an empty intake form, says what it filled, and keeps the text it read viewable', async () => {
  const uploads = answerWith(() => Response.json(ANSWER));
  importFile(EMPTY_FORM);
  await waitFor(() => expect(screen.getByTestId('notice').textContent).toMatch(/^green: Filled from intake\.txt: /));
  expect(screen.getByTestId('notice').textContent).toContain('First name, Last name, Presenting problem, Mood');
  expect(shownForm()).toMatchObject({
    newClientFirstName: 'Jordan',
    presentingProblem: 'Panic attacks at work.',
    mseStructured: { mood: 'Anxious' },
  });
  expect(uploads[0]?.name).toBe('intake.txt');
  expect(screen.getByTestId('extracted-text').textContent).toContain('Presenting problem: Panic attacks at work.');
});

test.each([
  ['Keep what I typed', 'Sleep.', /Kept what you had typed in: Presenting problem\./],
  ['Use the document’s values', 'Panic attacks at work.', /Replaced what you had typed in: Presenting problem\./],
])('a typed field is changed only when asked: %s', async (button, presentingProblem, said) => {
  answerWith(() => Response.json(ANSWER));
  importFile({ ...EMPTY_FORM, presentingProblem: 'Sleep.' });
  const dialog = await screen.findByRole('dialog');
  expect(dialog.textContent).toContain('Sleep.');
  expect(dialog.textContent).toContain('Panic attacks at work.');
  fireEvent.click(screen.getByRole('button', { name: button }));
  await waitFor(() => expect(screen.getByTestId('notice').textContent).toMatch(said));
  // Empty fields are filled either way.
  expect(shownForm()).toMatchObject({ presentingProblem, newClientFirstName: 'Jordan' });
});

test('a refused document leaves the form as it was and shows the service’s sentence', async () => {
  answerWith(() => Response.json({ error: 'That document has no text to read.' }, { status: 400 }));
  importFile({ ...EMPTY_FORM, presentingProblem: 'Sleep.' });
  await waitFor(() => expect(screen.getByTestId('notice').textContent).toBe('red: That document has no text to read.'));
  expect(shownForm().presentingProblem).toBe('Sleep.');
});
