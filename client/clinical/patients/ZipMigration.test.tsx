import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { AppProviders } from '../../core/AppProviders';
import { createQueryClient } from '../../core/lib/queryClient';
import { installFakeService, json, resetPlatform } from '../../core/testing/fakeService';
import { ZipMigration } from './ZipMigration';

const REVIEW = {
  clients: [
    { key: 'row-1', first_name: 'Ava', last_name: 'Lnid', email: 'ava@example.test', phone: '555-0100' },
    { key: 'row-2', first_name: 'Bo', last_name: 'Chen', email: '', phone: '' },
  ],
  psy_note_count: 4,
  unreadable: [{ name: 'Consent.pdf' }],
  truncated: 'Only the first 500 clients were read.',
};

beforeEach(resetPlatform);
afterEach(resetPlatform);

function chooseFile() {
  const input = document.querySelector('input[type="file"]') as HTMLInputElement;
  fireEvent.change(input, { target: { files: [new File(['PK'], 'export.zip', { type: 'application/zip' })] } });
}

describe('chart export migration', () => {
  it('asks for the file first', async () => {
    installFakeService({});
    render(
      <AppProviders queryClient={createQueryClient()}>
        <ZipMigration />
      </AppProviders>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Read export' }));
    expect(await screen.findByText('Choose your SimplePractice export ZIP first.')).toBeInTheDocument();
  });

  it('reviews the export and imports only the kept, corrected clients', async () => {
    const service = installFakeService({
      'POST /migration/simplepractice/upload': json(REVIEW),
      'POST /migration/simplepractice/apply': json({ created_count: 1, skipped_count: 0, error_count: 0 }),
    });
    render(
      <AppProviders queryClient={createQueryClient()}>
        <ZipMigration />
      </AppProviders>,
    );
    chooseFile();
    fireEvent.change(screen.getByLabelText('Export password'), { target: { value: 's3cret' } });
    fireEvent.click(screen.getByRole('button', { name: 'Read export' }));

    expect(await screen.findByText('This import is incomplete.')).toBeInTheDocument();
    expect(screen.getByText('Only the first 500 clients were read.')).toBeInTheDocument();
    expect(screen.getByText(/4 psychotherapy notes found/)).toBeInTheDocument();
    expect(screen.getByText('Consent.pdf')).toBeInTheDocument();
    const upload = service.callsTo('POST', '/migration/simplepractice/upload')[0]?.body as FormData;
    expect(upload.get('password')).toBe('s3cret');

    fireEvent.click(screen.getByRole('checkbox', { name: 'Import Bo Chen' }));
    fireEvent.change(screen.getByDisplayValue('Lnid'), { target: { value: 'Lind' } });
    fireEvent.click(screen.getByRole('button', { name: 'Import 1 client' }));
    expect(await screen.findByText('Imported 1 client(s) into Nuvo.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/migration/simplepractice/apply')[0]?.body).toEqual({
      clients: [{ key: 'row-1', first_name: 'Ava', last_name: 'Lind', email: 'ava@example.test', phone: '555-0100' }],
    });
  });

  it('refuses to apply with nothing selected', async () => {
    installFakeService({ 'POST /migration/simplepractice/upload': json({ ...REVIEW, truncated: null }) });
    render(
      <AppProviders queryClient={createQueryClient()}>
        <ZipMigration />
      </AppProviders>,
    );
    chooseFile();
    fireEvent.click(screen.getByRole('button', { name: 'Read export' }));
    for (const name of ['Import Ava Lnid', 'Import Bo Chen']) fireEvent.click(await screen.findByRole('checkbox', { name }));
    fireEvent.click(screen.getByRole('button', { name: 'Import 0 clients' }));
    await waitFor(() => expect(screen.getByText('Select at least one client to import.')).toBeInTheDocument());
    expect(screen.queryByText('This import is incomplete.')).toBeNull();
  });
});
