import { MantineProvider } from '@mantine/core';
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { Markdown } from './Markdown';

const html = (text: string) =>
  render(
    <MantineProvider>
      <Markdown>{text}</Markdown>
    </MantineProvider>,
  ).container;

describe('Markdown', () => {
  it('formats headings, lists and tables', () => {
    const view = html('## Plan\n\n- Sleep diary\n- PHQ-9 in 2 weeks\n\n| Score | Date |\n|---|---|\n| 12 | 3/2 |');
    expect(view.querySelector('h5')?.textContent).toBe('Plan');
    expect(view.querySelectorAll('li')).toHaveLength(2);
    expect(view.querySelector('td')?.textContent).toBe('12');
  });

  it.each([
    ['raw markup', '<img src=x onerror="alert(1)"><script>alert(1)</script>'],
    ['a script link', '[open](javascript:alert(1))'],
    ['a data link', '[open](data:text/html,<b>x</b>)'],
    ['an image', '![x](https://example.org/x.png)'],
  ])('turns %s into nothing that runs or loads', (_name, text) => {
    const view = html(text);
    expect(view.querySelector('img, script, iframe')).toBeNull();
    for (const link of view.querySelectorAll('a')) expect(link.getAttribute('href') ?? '').toMatch(/^(https?:|$)/);
  });

  it('keeps web links and drops direction controls', () => {
    const view = html('See [guide](https://example.org/guide) for Ann\u202Egnp.exe');
    expect(view.querySelector('a')?.getAttribute('href')).toBe('https://example.org/guide');
    expect(view.textContent).not.toMatch(/[\u202A-\u202E]/);
  });
});
