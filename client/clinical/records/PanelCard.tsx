import { Badge, Card, Group, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient, type QueryKey } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { failureText } from '../../core/api';
import { translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { LOAD_FAILED, load, recordKeys } from './api';

/** One panel's data: loaded on opening, reloaded after each change made through `act`. */
export function usePanelData<T>(patientId: number, name: string, path: string) {
  const queryClient = useQueryClient();
  const key: QueryKey = recordKeys.panel(patientId, name);
  const query = useQuery({ queryKey: key, queryFn: ({ signal }) => load<T>(path, signal), retry: false });
  const action = useMutation({
    mutationFn: (run: () => Promise<unknown>) => run(),
    onSettled: () => queryClient.invalidateQueries({ queryKey: key }),
  });
  return {
    query,
    /** Runs a change and reloads the panel whatever the answer; resolves to the error sentence or null. */
    act: async (run: () => Promise<unknown>, fallback: string): Promise<string | null> => {
      try {
        await action.mutateAsync(run);
        return null;
      } catch (error) {
        return failureText(error, fallback);
      }
    },
    busy: action.isPending,
    reload: () => queryClient.invalidateQueries({ queryKey: key }),
  };
}

interface PanelCardProps {
  title: string;
  subtitle?: string;
  count?: number;
  actions?: ReactNode;
  testId: string;
  state: { isPending: boolean; isError: boolean; error: unknown; refetch: () => unknown };
  children: ReactNode;
}

/** The frame every record panel shares: title, a line on what it is for, and its three states. */
export function PanelCard({ title, subtitle, count, actions, testId, state, children }: PanelCardProps) {
  return (
    <Card withBorder radius="md" padding="md" data-testid={testId}>
      <Stack gap="sm">
        <Group justify="space-between" align="flex-start" wrap="wrap" gap="xs">
          <div>
            <Group gap="xs">
              <Title order={4}>{title}</Title>
              {count !== undefined && count > 0 && (
                <Badge variant="light" color="gray" size="sm">
                  {count}
                </Badge>
              )}
            </Group>
            {subtitle && (
              <Text size="sm" c="dimmed">
                {subtitle}
              </Text>
            )}
          </div>
          {actions && <Group gap="xs">{actions}</Group>}
        </Group>
        {state.isPending ? (
          <Text size="sm" c="dimmed">
            {translate('Loading…')}
          </Text>
        ) : state.isError ? (
          <LoadFailed message={failureText(state.error, LOAD_FAILED)} onRetry={() => void state.refetch()} />
        ) : (
          children
        )}
      </Stack>
    </Card>
  );
}

/** The line a panel shows when it holds nothing yet. */
export function EmptyLine({ children }: { children: ReactNode }) {
  return (
    <Text size="sm" c="dimmed">
      {children}
    </Text>
  );
}

/** A refused change, said in a sentence under the panel's controls. */
export function ActionError({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <Text size="sm" c="red" role="alert">
      {message}
    </Text>
  );
}
