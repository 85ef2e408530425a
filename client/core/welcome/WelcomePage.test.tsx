import { render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { AppProviders } from '../AppProviders';
import { AppRoutes } from '../routes/AppRoutes';
import { createQueryClient } from '../lib/queryClient';

describe('welcome screen', () => {
  it.each(['/', '/dashboard', '/patients/42/notes'])('is what %s shows for now', (path) => {
    render(
      <AppProviders queryClient={createQueryClient()}>
        <MemoryRouter initialEntries={[path]}>
          <AppRoutes />
        </MemoryRouter>
      </AppProviders>,
    );
    expect(screen.getByRole('heading', { level: 1, name: 'Nuvo' })).toBeInTheDocument();
    expect(screen.getByText('Nuvo Desktop — offline-capable behavioral-health EHR')).toBeInTheDocument();
    expect(screen.getByText(/Sign-in arrives in a coming version/)).toBeInTheDocument();
  });
});
