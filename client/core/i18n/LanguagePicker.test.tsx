import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProviders } from '../AppProviders';
import { createQueryClient } from '../lib/queryClient';
import { syncClinicianLanguage } from '../settings/language';
import { installFakeService, json, resetPlatform } from '../testing/fakeService';
import { changeLanguage, currentLanguage } from '.';
import { languageReload, LanguagePicker, type LanguagePickerProps } from './LanguagePicker';

function renderPicker(props: LanguagePickerProps = {}) {
  return render(
    <AppProviders queryClient={createQueryClient()}>
      <LanguagePicker {...props} />
    </AppProviders>,
  );
}

let reload: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  localStorage.clear();
  reload = vi.spyOn(languageReload, 'reload').mockImplementation(() => {});
});
afterEach(async () => {
  vi.restoreAllMocks();
  resetPlatform();
  localStorage.clear();
  await changeLanguage('en');
});

describe('language picker', () => {
  it('warns in the chosen language, then stores, persists and reloads', async () => {
    const persist = vi.fn(async () => {
      throw new Error('offline');
    });
    renderPicker({ persist });
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual(['English✓', 'Español', '中文', 'Français']);

    // The current language does nothing.
    fireEvent.click(screen.getByText('English'));
    expect(screen.queryByRole('alertdialog')).toBeNull();

    fireEvent.click(screen.getByText('Español'));
    expect(screen.getByRole('alertdialog')).toHaveTextContent('Nuvo se volverá a cargar para mostrarse en Español.');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(localStorage.getItem('nuvo_locale')).toBeNull();

    fireEvent.click(screen.getByText('Français'));
    fireEvent.click(screen.getByRole('button', { name: 'Continuer' }));
    await waitFor(() => expect(reload).toHaveBeenCalledTimes(1));
    expect(localStorage.getItem('nuvo_locale')).toBe('fr');
    expect(persist).toHaveBeenCalledWith('fr');
  });

  it('the service setting switches the language without a reload when nothing is stored', async () => {
    const service = installFakeService({ 'GET /settings': json({ ui_locale: 'fr' }) });
    renderPicker({ syncFrom: syncClinicianLanguage });
    expect(await screen.findByText('Langue')).toBeInTheDocument();
    expect(currentLanguage()).toBe('fr');
    expect(reload).not.toHaveBeenCalled();
    expect(service.callsTo('GET', '/settings').length).toBeGreaterThan(0);
  });

  it('a stored choice wins over the service, and a failing service changes nothing', async () => {
    localStorage.setItem('nuvo_locale', 'en');
    installFakeService({ 'GET /settings': json({ ui_locale: 'fr' }) });
    renderPicker({ syncFrom: syncClinicianLanguage });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(currentLanguage()).toBe('en');
    renderPicker({ syncFrom: () => Promise.reject(new Error('down')) });
    expect(screen.getAllByText('Language')).toHaveLength(2);
  });
});
