import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions, renderPage } from '../../core/testing/render';
import { EntryDialog, emptyDraft } from './EntryDialog';
import { ImportDialog } from './ImportDialog';
import { LogTab } from './LogTab';
import { ProgressCards } from './ProgressView';
import { TrainingsTab } from './TrainingsTab';
import { CatchUpDialog } from './CatchUpDialog';
import type { HoursCategory, HoursEntry, HoursSite, Insight, PeriodTotals } from './types';

withCleanPlatform();

const category = (id: number, bucket: HoursCategory['bucket'], name: string, goal: number | null = null): HoursCategory => ({
  id,
  name,
  bucket,
  goal_hours: goal,
  goal_type: goal === null ? null : 'min',
  rollup: false,
  sort_order: id,
});
const categories = [category(1, 'direct', 'Direct client contact', 300), category(6, 'training', 'Trainings & CEs')];
const sites: HoursSite[] = [{ id: 4, name: 'Riverside Clinic', color: 'teal', start_date: '2030-01-06' }];
const entry = (id: number, fields: Partial<HoursEntry>): HoursEntry => ({
  id,
  entry_date: '2030-05-06',
  category_id: 1,
  hours: 1,
  title: '',
  note: '',
  provider: '',
  start_time: null,
  end_time: null,
  source: null,
  source_ref: null,
  ...fields,
});

describe('trainings tab', () => {
  it('lists only trainings, newest first, with their total, and adds in the training category', async () => {
    installFakeService({
      'GET /hours/entries': json({
        entries: [
          entry(1, { category_id: 6, entry_date: '2030-04-02', hours: 6, title: 'Law and ethics CE', provider: 'State association' }),
          entry(2, { category_id: 1, title: 'Intake' }),
          entry(3, { category_id: 6, entry_date: '2030-05-01', hours: 1.5 }),
        ],
      }),
    });
    const onAdd = vi.fn();
    renderInSessions(<TrainingsTab categories={categories} onAdd={onAdd} onEdit={vi.fn()} />);
    const rows = await screen.findAllByTestId('training-row');
    expect(rows.map((row) => within(row).getAllByText(/./)[0]?.textContent)).toEqual(['Untitled training', 'Law and ethics CE']);
    expect(screen.getByText('State association')).toBeInTheDocument();
    expect(screen.queryByText('Intake')).toBeNull();
    expect(screen.getByTestId('trainings-total')).toHaveTextContent('7.5 hrs of trainings and CEs');
    fireEvent.click(screen.getByRole('button', { name: 'Add training' }));
    expect(onAdd).toHaveBeenCalledOnce();
  });

  it('totals every training logged, not only those in the recent list', async () => {
    installFakeService({ 'GET /hours/entries': json({ entries: [entry(1, { category_id: 6, hours: 6 })] }) });
    renderInSessions(<TrainingsTab categories={categories} loggedAllTime={120.5} onAdd={vi.fn()} onEdit={vi.fn()} />);
    expect(await screen.findAllByTestId('training-row')).toHaveLength(1);
    expect(screen.getByTestId('trainings-total')).toHaveTextContent('120.5 hrs of trainings and CEs');
  });

  it('says when there are none, and when they cannot be loaded', async () => {
    installFakeService({ 'GET /hours/entries': [json({ entries: [] }), json({ error: 'The log is being moved.' }, 503)] });
    const first = renderInSessions(<TrainingsTab categories={categories} onAdd={vi.fn()} onEdit={vi.fn()} />);
    expect(await screen.findByText(/No trainings logged yet/)).toBeInTheDocument();
    first.unmount();
    renderInSessions(<TrainingsTab categories={categories} onAdd={vi.fn()} onEdit={vi.fn()} />);
    expect(await screen.findByText('The log is being moved.')).toBeInTheDocument();
  });
});

describe('edit history on the log', () => {
  it('shows who changed what, a deletion, and the empty history', async () => {
    installFakeService({
      'GET /hours/entries/7/history': json({
        history: [
          {
            change_type: 'update',
            before: { entry_date: '2030-05-06', category_id: 1, site_id: null, hours: 1, title: 'Intake' },
            after: { entry_date: '2030-05-06', category_id: 6, site_id: 4, hours: 1.5, title: 'Intake' },
            changed_at: '2030-05-07T16:00:00Z',
            changed_by_name: 'Tess Nguyen',
          },
        ],
      }),
      'GET /hours/entries/8/history': json({ history: [] }),
    });
    renderInSessions(
      <LogTab
        entries={[entry(7, { site_id: 4, site_name: 'Riverside Clinic', title: 'Intake' }), entry(8, { title: 'Notes' })]}
        categories={categories}
        sites={sites}
        loading={false}
        onEdit={vi.fn()}
        onChanged={vi.fn()}
      />,
    );
    const [first, second] = screen.getAllByTestId('hours-entry') as [HTMLElement, HTMLElement];
    expect(within(first).getByTestId('entry-site-chip')).toHaveTextContent('Riverside Clinic');
    fireEvent.click(within(first).getByRole('button', { name: 'History' }));
    const history = await within(first).findByTestId('entry-history');
    expect(history).toHaveTextContent('Tess Nguyen');
    expect(history).toHaveTextContent('Category: Direct client contact → Trainings & CEs');
    expect(history).toHaveTextContent('Site: — → Riverside Clinic');
    expect(history).toHaveTextContent('Hours: 1 → 1.5');
    expect(history).not.toHaveTextContent('Title');
    fireEvent.click(within(second).getByRole('button', { name: 'History' }));
    expect(await within(second).findByText(/No edits yet/)).toBeInTheDocument();
  });
});

describe('site on the entry form', () => {
  const renderDialog = (onSave = vi.fn(async () => null)) => {
    renderInSessions(
      <EntryDialog
        opened
        editing={false}
        initial={{ ...emptyDraft('2030-05-07', 1), hours: 1 }}
        categories={categories}
        sites={sites}
        onClose={vi.fn()}
        onSave={onSave}
      />,
    );
    return onSave;
  };

  it('reuses a site typed in another letter case', async () => {
    const service = installFakeService({});
    const onSave = renderDialog();
    fireEvent.change(screen.getByTestId('entry-site'), { target: { value: 'RIVERSIDE clinic' } });
    expect(screen.queryByText(/will be saved as a new site/)).toBeNull();
    // The day is after the site began: no warning.
    expect(screen.queryByText(/before the site began/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onSave).toHaveBeenCalledWith(expect.objectContaining({ site_id: 4 })));
    expect(service.callsTo('POST', '/hours/sites')).toHaveLength(0);
  });

  it('announces and creates a new site first, with the next colour', async () => {
    const service = installFakeService({
      'POST /hours/sites': json({ id: 9, name: 'Harbor House', color: 'indigo', start_date: null }, 201),
    });
    const onSave = renderDialog();
    fireEvent.change(screen.getByTestId('entry-site'), { target: { value: 'Harbor House' } });
    expect(screen.getByText(/will be saved as a new site for future entries/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onSave).toHaveBeenCalledWith(expect.objectContaining({ site_id: 9 })));
    expect(service.callsTo('POST', '/hours/sites')[0]?.body).toEqual({ name: 'Harbor House', color: 'indigo' });
  });

  it('warns when the day is before the site began', () => {
    installFakeService({});
    renderInSessions(
      <EntryDialog
        opened
        editing
        initial={{ ...emptyDraft('2030-01-02', 1), hours: 1, site: 'Riverside Clinic' }}
        categories={categories}
        sites={sites}
        onClose={vi.fn()}
        onSave={vi.fn(async () => null)}
      />,
    );
    expect(
      screen.getByText(/This day is before the site began \(.*2030\), so these hours will not count toward its total\./),
    ).toBeInTheDocument();
  });

  it('saves no entry when the site cannot be created', async () => {
    installFakeService({ 'POST /hours/sites': json({}, 500) });
    const onSave = renderDialog();
    fireEvent.change(screen.getByTestId('entry-site'), { target: { value: 'Harbor House' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Could not save this site.')).toBeInTheDocument();
    expect(onSave).not.toHaveBeenCalled();
  });
});

describe('hours on the entry form', () => {
  it('refuses more than a day holds, as typed, instead of saving 24 without a word', async () => {
    installFakeService({});
    const onSave = vi.fn(async () => null);
    renderInSessions(
      <EntryDialog
        opened
        editing={false}
        initial={{ ...emptyDraft('2030-05-07', 1), hours: 1 }}
        categories={categories}
        sites={sites}
        onClose={vi.fn()}
        onSave={onSave}
      />,
    );
    const hours = screen.getByRole('textbox', { name: 'Hours' });
    fireEvent.change(hours, { target: { value: '30' } });
    fireEvent.blur(hours);
    expect(hours).toHaveValue('30');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Hours must be more than 0 and at most 24.')).toBeInTheDocument();
    expect(onSave).not.toHaveBeenCalled();
  });
});

describe('pace on the progress cards', () => {
  const totals: PeriodTotals = { perBucket: [], perCategory: [{ ...category(1, 'direct', 'Direct client contact', 300), logged: 120 }] };
  it.each<[string, Insight | null, RegExp | null]>([
    ['unknown pace', { kind: 'pace_unknown', message: '', category_id: 1, projected_finish: null, per_day: null }, /^Pace unknown/],
    [
      'behind',
      { kind: 'behind', message: '', category_id: 1, projected_finish: '2030-09-01', per_day: 1.25 },
      /^Behind your target date · finish .*2030 at 1\.25 hrs\/day$/,
    ],
    [
      'on track',
      { kind: 'on_track', message: '', category_id: 1, projected_finish: '2030-07-01', per_day: 2 },
      /^On track · finish .*2030 at 2 hrs\/day$/,
    ],
    ['goal met', { kind: 'met', message: '', category_id: 1, projected_finish: null, per_day: null }, /^Goal reached$/],
    ['no insight', null, null],
  ])('%s', (_, insight, expected) => {
    renderInSessions(<ProgressCards totals={totals} insights={insight ? [insight] : []} />);
    const line = screen.queryByTestId('hours-pace');
    if (expected === null) expect(line).toBeNull();
    else expect(line?.textContent).toMatch(expected);
    expect(screen.queryByText(/On track/)).toSatisfy((node) => node === null || insight?.kind === 'on_track');
  });
});

describe('catching up on missed days', () => {
  it('sends a retried save with the first try’s key, so days whose answer was lost are not logged twice', async () => {
    const service = installFakeService({
      'GET /hours/calendar': json({ days: [] }),
      'POST /hours/entries/bulk': [new TypeError('Failed to fetch'), json({ created: 1 }, 201)],
    });
    const onSaved = vi.fn();
    renderInSessions(<CatchUpDialog opened today="2030-05-07" categories={categories} onClose={vi.fn()} onSaved={onSaved} />);
    const [hours] = await screen.findAllByRole('textbox', { name: 'Hours' });
    fireEvent.change(hours!, { target: { value: '2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(service.callsTo('POST', '/hours/entries/bulk')).toHaveLength(1));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Save' })).toBeEnabled());
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledOnce());
    const [first, retry] = service.callsTo('POST', '/hours/entries/bulk').map((call) => call.headers.get('Idempotency-Key'));
    expect(first).toBeTruthy();
    expect(retry).toBe(first);
  });
});

describe('importing a tracker file', () => {
  it('sends the file to be read, keeps the matched site, and imports the rows with their sites', async () => {
    const service = installFakeService({
      'POST /hours/import-document': json({
        mode: 'log',
        source: 'log.docx',
        skipped: [],
        rows: [
          {
            entry_date: '2030-05-01',
            hours: 1.5,
            title: 'Intake',
            note: '',
            suggested_category_id: 1,
            suggested_category_name: 'Direct',
            suggested_site_id: 4,
            suggested_site_name: 'riverside clinic',
          },
          {
            entry_date: '2030-05-02',
            hours: 1,
            title: 'Session',
            note: '',
            suggested_category_id: 1,
            suggested_category_name: 'Direct',
            suggested_site_id: null,
            suggested_site_name: 'Elsewhere',
          },
        ],
      }),
      'POST /hours/entries/bulk': json({ created: 2 }, 201),
    });
    const onSaved = vi.fn();
    renderInSessions(<ImportDialog opened today="2030-05-07" categories={categories} sites={sites} onClose={vi.fn()} onSaved={onSaved} />);
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    const file = new File(['PK'], 'log.docx', { type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document' });
    fireEvent.change(input, { target: { files: [file] } });
    expect(await screen.findByText(/In the file: .?Elsewhere/)).toBeInTheDocument();
    const sent = service.callsTo('POST', '/hours/import-document')[0];
    expect(sent?.path).toContain('today=2030-05-07');
    expect((sent?.body as FormData).get('file')).toBeInstanceOf(File);
    fireEvent.click(screen.getByRole('button', { name: 'Import' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    const rows = (service.callsTo('POST', '/hours/entries/bulk')[0]?.body as { entries: { site_id: number | null }[] }).entries;
    expect(rows.map((row) => row.site_id)).toEqual([4, null]);
  });

  it('sends a retried import with the first try’s key, so hours whose answer was lost are not added twice', async () => {
    const oneRow = json({
      mode: 'log',
      source: 'log.csv',
      skipped: [],
      rows: [
        { entry_date: '2030-05-01', hours: 1.5, title: 'Intake', note: '', suggested_category_id: 1, suggested_category_name: 'Direct' },
      ],
    });
    const service = installFakeService({
      'POST /hours/import-document': oneRow,
      'POST /hours/entries/bulk': [new TypeError('Failed to fetch'), json({ created: 1 }, 201)],
    });
    const onSaved = vi.fn();
    renderInSessions(<ImportDialog opened today="2030-05-07" categories={categories} sites={sites} onClose={vi.fn()} onSaved={onSaved} />);
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    const keys = () => service.callsTo('POST', '/hours/entries/bulk').map((call) => call.headers.get('Idempotency-Key'));

    fireEvent.change(input, { target: { files: [new File(['date,hours'], 'log.csv', { type: 'text/csv' })] } });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Import' })).toBeEnabled());
    fireEvent.click(screen.getByRole('button', { name: 'Import' }));
    expect(await screen.findByRole('alert')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Import' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledTimes(1));
    const [first, retry] = keys();
    expect(first).toBeTruthy();
    expect(retry).toBe(first);
  });

  it("shows the service's reason when a file cannot be read", async () => {
    installFakeService({
      'POST /hours/import-document': json({ error: 'This PDF cannot be read here. Open it, copy the table and paste it instead.' }, 422),
    });
    renderInSessions(<ImportDialog opened today="2030-05-07" categories={categories} sites={sites} onClose={vi.fn()} onSaved={vi.fn()} />);
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File(['%PDF-1.7'], 'report.pdf', { type: 'application/pdf' })] } });
    expect(await screen.findByRole('alert')).toHaveTextContent('This PDF cannot be read here.');
  });
});

describe('deleted entries on the log', () => {
  it('loads only when opened, and opens a deleted entry with its kept history', async () => {
    const service = installFakeService({
      'GET /hours/entries/deleted': json({
        deleted: [
          {
            entry_id: 9,
            deleted_at: '2030-05-08T10:00:00Z',
            entry: { entry_date: '2030-05-02', category_id: 1, site_id: 4, hours: 2, title: 'Group session' },
          },
        ],
      }),
      'GET /hours/entries/9/history': json({
        history: [{ change_type: 'delete', before: { hours: 2 }, after: null, changed_at: '2030-05-08T10:00:00Z' }],
      }),
    });
    renderInSessions(<LogTab entries={[]} categories={categories} sites={sites} loading={false} onEdit={vi.fn()} onChanged={vi.fn()} />);
    expect(service.callsTo('GET', '/hours/entries/deleted')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Deleted entries' }));
    const row = await screen.findByTestId('deleted-entry');
    expect(row).toHaveTextContent('Direct client contact');
    expect(row).toHaveTextContent('Riverside Clinic');
    expect(row).toHaveTextContent('Group session');
    fireEvent.click(within(row).getByRole('button', { name: 'History' }));
    expect(await within(row).findByText('Entry deleted')).toBeInTheDocument();
  });

  it.each([
    [json({ deleted: [] }), 'No deleted entries.'],
    [json({ error: 'The log is being moved.' }, 503), 'The log is being moved.'],
  ])('says when there are none or they cannot be loaded: %#', async (answer, text) => {
    installFakeService({ 'GET /hours/entries/deleted': answer });
    renderInSessions(<LogTab entries={[]} categories={categories} sites={sites} loading={false} onEdit={vi.fn()} onChanged={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Deleted entries' }));
    expect(await screen.findByText(text)).toBeInTheDocument();
  });
});

describe('share page by site', () => {
  it('lists each site with its totals, an archived one marked, and hours before a site began told apart', async () => {
    installFakeService({
      'GET /hours-share/tok': json({
        therapist_name: 'Tess Nguyen',
        label: 'Dr. Patel',
        generated_at: '2030-05-08T10:00:00Z',
        expires_at: '2030-06-07T10:00:00Z',
        totals: [],
        sites: [
          {
            name: 'Riverside Clinic',
            color: 'teal',
            start_date: '2030-01-06',
            archived: false,
            all_time: 42.5,
            this_month: 6,
            before_start: 1.5,
          },
          { name: 'Lincoln High', color: 'indigo', start_date: null, archived: true, all_time: 30, this_month: 0, before_start: 0 },
        ],
      }),
    });
    renderPage('/hours-share/tok');
    const card = await screen.findByRole('region', { name: 'By site' });
    const [first, second] = within(card).getAllByTestId('share-site') as [HTMLElement, HTMLElement];
    expect(first).toHaveTextContent('42.5 hrs all time · 6 hrs this month');
    expect(first).toHaveTextContent('1.5 hrs dated before this site began are not counted here.');
    expect(first).toHaveTextContent(/Began/);
    expect(second).toHaveTextContent('Archived');
    expect(second).not.toHaveTextContent(/Began/);
  });
});
