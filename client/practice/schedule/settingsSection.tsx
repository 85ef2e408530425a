import { Alert, Card, Title } from '@mantine/core';
import { createContext, useContext, type ComponentType, type ReactNode } from 'react';
import { translate } from '../../core/i18n';

type SectionFrame = ComponentType<{ title: string; children: ReactNode }>;

function PageSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card withBorder radius="md" p="md">
      <Title order={4} mb="sm">
        {title}
      </Title>
      {children}
    </Card>
  );
}

/** Lets another page (Settings) carry these sections in its own card style. */
export const SectionFrameContext = createContext<SectionFrame>(PageSection);

export function Section({ title, children }: { title: string; children: ReactNode }) {
  const Frame = useContext(SectionFrameContext);
  return <Frame title={title}>{children}</Frame>;
}

export function Note({ note }: { note: { text: string; color: string } | null }) {
  return note ? (
    <Alert color={note.color} mt="sm">
      {note.text}
    </Alert>
  ) : null;
}

export type Note = { text: string; color: string } | null;
export const ok = (text: string): Note => ({ text: translate(text), color: 'teal' });
export const bad = (error: unknown, fallback: string): Note => ({
  text: error instanceof Error && error.message ? error.message : translate(fallback),
  color: 'red',
});
