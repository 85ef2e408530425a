import { Alert, Card, Center, Container, Loader } from '@mantine/core';
import type { ReactNode } from 'react';

/** The frame of every page a client opens from a link: one narrow card, nothing of the app around it. */
export function PublicCard({ children }: { children: ReactNode }) {
  return (
    <Container size="sm" py="xl">
      <Card withBorder padding="lg">
        {children}
      </Card>
    </Container>
  );
}

export function PublicLoading() {
  return (
    <Center py="xl">
      <Loader />
    </Center>
  );
}

/** Why a link cannot be used, in the service's words when it gave any. */
export function LinkRefusal({ title, message }: { title: string; message: string }) {
  return (
    <Alert color="red" title={title} data-testid="link-refusal">
      {message}
    </Alert>
  );
}
