import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { ArchiveButton } from './ArchiveButton';

withCleanPlatform();

describe('archiving a settings row', () => {
  it.each<[string, 'Archive' | 'Cancel', () => Promise<unknown>, string | null, boolean]>([
    ['confirmed', 'Archive', () => Promise.resolve(), null, true],
    ['cancelled', 'Cancel', () => Promise.resolve(), null, false],
    [
      'refused with the service’s sentence',
      'Archive',
      () => Promise.reject(new Error('That site has entries this week.')),
      'That site has entries this week.',
      false,
    ],
    ['refused without one', 'Archive', () => Promise.reject(new Error('')), 'Could not save this site.', false],
  ])('%s', async (_, answer, result, error, archived) => {
    const archive = vi.fn(result);
    const onArchived = vi.fn();
    const onError = vi.fn();
    renderInSessions(
      <ArchiveButton
        name="Riverside Clinic"
        archive={archive}
        failure="Could not save this site."
        onArchived={onArchived}
        onError={onError}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Archive' }));
    const dialog = await screen.findByRole('dialog');
    // The name is set apart from the sentence around it for right-to-left names.
    expect(dialog).toHaveTextContent(/Archive "\u2068Riverside Clinic\u2069"\? Existing entries are kept\./);
    fireEvent.click(within(dialog).getByRole('button', { name: answer }));
    await vi.waitFor(() => expect(archive).toHaveBeenCalledTimes(answer === 'Archive' ? 1 : 0));
    await vi.waitFor(() => expect(onArchived.mock.calls.length + onError.mock.calls.length).toBe(answer === 'Archive' ? 1 : 0));
    expect(onArchived).toHaveBeenCalledTimes(archived ? 1 : 0);
    if (error) expect(onError).toHaveBeenCalledWith(error);
    else expect(onError).not.toHaveBeenCalled();
  });
});
