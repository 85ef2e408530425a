import { screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import { ConsultHistory } from './ConsultHistory';

withCleanPlatform();

describe('consult history', () => {
  it('a legacy consult shows no archive or delete buttons', async () => {
    signedInAs('licensed');
    const list = [
      {
        id: 1,
        title: 'Panic and avoidance',
        first_name: 'Nora',
        last_name: 'Lind',
        message_count: 4,
        last_message: 'x'.repeat(120),
        legacy: false,
      },
      { id: 2, title: 'Termination planning', message_count: 1, last_message: 'Review progress', legacy: true },
    ];
    renderInSessions(
      <ConsultHistory list={list} loading={false} error={null} currentId={null} onOpen={vi.fn()} onRemoved={vi.fn()} onCleared={vi.fn()} />,
      '/consult',
    );
    const [current, legacy] = await screen.findAllByTestId('consult-entry');
    expect(current).toHaveTextContent('Nora Lind');
    expect(current).toHaveTextContent(`${'x'.repeat(73)}...`);
    expect(within(current!).getByRole('button', { name: 'Delete' })).toBeInTheDocument();
    expect(legacy).toHaveTextContent('Termination planning');
    expect(legacy).toHaveTextContent('1 message');
    expect(within(legacy!).queryByRole('button', { name: 'Delete' })).toBeNull();
    expect(within(legacy!).queryByRole('button', { name: 'Archive' })).toBeNull();
  });
});
