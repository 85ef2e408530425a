import { Anchor, Blockquote, Code, List, Table, Text, Title } from '@mantine/core';
import { memo, type ComponentProps, type MouseEvent } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { plainDirection } from './bidi';
import { isWebAddress, openExternal } from './links';

/** Only web pages may be linked; anything else ("javascript:", "data:", relative paths) is dropped. */
export function safeMarkdownUrl(url: string): string {
  return isWebAddress(url) ? url : '';
}

function ExternalLink({ href, children }: ComponentProps<'a'>) {
  if (!href) return <span>{children}</span>;
  const open = (event: MouseEvent) => {
    event.preventDefault();
    void openExternal(href);
  };
  return (
    <Anchor href={href} onClick={open} rel="noopener noreferrer">
      {children}
    </Anchor>
  );
}

const REMARK_PLUGINS = [remarkGfm];

const COMPONENTS: Components = {
  a: ExternalLink,
  p: ({ children }) => (
    <Text size="sm" mb="xs" style={{ overflowWrap: 'anywhere' }}>
      {children}
    </Text>
  ),
  h1: ({ children }) => (
    <Title order={4} mb={6}>
      {children}
    </Title>
  ),
  h2: ({ children }) => (
    <Title order={5} mb={6}>
      {children}
    </Title>
  ),
  h3: ({ children }) => (
    <Title order={6} mb={4}>
      {children}
    </Title>
  ),
  ul: ({ children }) => (
    <List size="sm" mb="xs" spacing={2}>
      {children}
    </List>
  ),
  ol: ({ children }) => (
    <List type="ordered" size="sm" mb="xs" spacing={2}>
      {children}
    </List>
  ),
  li: ({ children }) => <List.Item>{children}</List.Item>,
  blockquote: ({ children }) => (
    <Blockquote p="xs" mb="xs">
      {children}
    </Blockquote>
  ),
  code: ({ children }) => <Code>{children}</Code>,
  table: ({ children }) => (
    <Table withTableBorder withColumnBorders fz="xs" mb="xs">
      {children}
    </Table>
  ),
  thead: ({ children }) => <Table.Thead>{children}</Table.Thead>,
  tbody: ({ children }) => <Table.Tbody>{children}</Table.Tbody>,
  tr: ({ children }) => <Table.Tr>{children}</Table.Tr>,
  th: ({ children }) => <Table.Th>{children}</Table.Th>,
  td: ({ children }) => <Table.Td>{children}</Table.Td>,
  img: () => null,
};

/**
 * AI and service text as formatted text (headings, lists, tables, quotes). Raw HTML in the text
 * is never turned into markup, images are not loaded, links open outside the app (web pages only),
 * and direction controls are dropped so the text cannot disguise or reorder itself.
 *
 * A text is parsed again only when it changes: a conversation re-renders on every keystroke in
 * its composer and every streamed word, and its earlier messages stay as they were.
 */
export const Markdown = memo(function Markdown({ children }: { children: string }) {
  return (
    <ReactMarkdown remarkPlugins={REMARK_PLUGINS} skipHtml urlTransform={safeMarkdownUrl} components={COMPONENTS}>
      {plainDirection(children)}
    </ReactMarkdown>
  );
});
