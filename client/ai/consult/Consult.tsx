import {
  ActionIcon,
  Badge,
  Button,
  Card,
  FileButton,
  Grid,
  Group,
  SegmentedControl,
  Select,
  Stack,
  Text,
  Textarea,
  Title,
  Tooltip,
} from '@mantine/core';
import { IconMicrophone, IconPhoto, IconPlus, IconSend, IconX } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { translate } from '../../core/i18n';
import { consultKeys, fetchChart, fetchClients } from './api';
import { ConsultHistory } from './ConsultHistory';
import { ConsultMessages } from './ConsultMessages';
import { acceptImages, clientStarters, generalStarters, STYLE_TEXT, STYLES, type ResponseStyle } from './consult.logic';
import { useConsult } from './useConsult';

const nameOf = (c: Record<string, unknown>) =>
  String(c.display_name || [c.first_name, c.last_name].filter(Boolean).join(' ') || c.client_id || c.id);

/** A clinical thinking partner: consults kept as conversations, with a client as context when chosen. */
export default function Consult() {
  const consult = useConsult();
  const queryClient = useQueryClient();
  const [imageError, setImageError] = useState<string | null>(null);
  const clients = useQuery({ queryKey: consultKeys.clients, queryFn: fetchClients });
  const chart = useQuery({
    queryKey: consultKeys.chart(consult.clientId ?? 0),
    queryFn: () => fetchChart(consult.clientId!),
    enabled: consult.clientId !== null,
  });
  const general = useMemo(() => generalStarters(), []);
  const client = clients.data?.find((c) => Number(c.id) === consult.clientId);
  const clientLabel = client ? nameOf(client) : translate('this client');
  const starters =
    consult.clientId && chart.data
      ? clientStarters({ ...chart.data, has_risk_screening: Boolean(chart.data.risk_level ?? chart.data.latest_risk) })
      : general;
  const current = consult.list.data?.find((c) => c.id === consult.conversationId);
  const title =
    consult.conversationId === null
      ? translate('New consult')
      : current
        ? client && current.context_id
          ? clientLabel
          : current.title || translate('Consult session')
        : translate('Consult session');
  const busy = consult.streaming !== null;

  const addImages = (files: File[]) => {
    const { accepted, error } = acceptImages(consult.images.length, files);
    setImageError(error);
    if (accepted.length) consult.setImages([...consult.images, ...accepted]);
  };

  return (
    <Stack gap="md">
      <Group justify="space-between" align="flex-end" wrap="wrap">
        <div>
          <Title order={2}>{translate('Consult')}</Title>
          <Text size="sm" c="dimmed">
            {translate('Think a case through with Nuvo. Consults are kept so you can come back to them.')}
          </Text>
        </div>
        <Group gap="xs">
          <Tooltip label={translate('Live voice is not available yet.')}>
            <Button variant="default" leftSection={<IconMicrophone size={16} />} data-disabled onClick={(e) => e.preventDefault()}>
              {translate('Nuvo Live')}
            </Button>
          </Tooltip>
          <Button leftSection={<IconPlus size={16} />} variant="light" onClick={consult.reset}>
            {translate('New consult')}
          </Button>
        </Group>
      </Group>
      <Grid gap="md">
        <Grid.Col span={{ base: 12, md: 3 }}>
          <Card withBorder radius="md" p="sm">
            <Text fw={600} size="sm" mb="xs">
              {translate('Consult history')}
            </Text>
            <ConsultHistory
              list={consult.list.data ?? []}
              loading={consult.list.isPending}
              error={consult.list.isError ? consult.list.error.message : null}
              currentId={consult.conversationId}
              onOpen={(c) => void consult.open(c.id, c.context_type === 'patient' ? (c.context_id ?? null) : null)}
              onRemoved={(id) => {
                if (id === consult.conversationId) consult.reset();
                void queryClient.invalidateQueries({ queryKey: consultKeys.list });
              }}
              onCleared={() => {
                consult.reset();
                void queryClient.invalidateQueries({ queryKey: consultKeys.list });
              }}
            />
          </Card>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 9 }}>
          <Card withBorder radius="md" p="md">
            <Stack gap="md">
              <Group justify="space-between" wrap="wrap" gap="sm">
                <Text fw={600} data-testid="consult-title">
                  {title}
                </Text>
                <Group gap="sm" wrap="wrap">
                  <Select
                    aria-label={translate('Context')}
                    w={220}
                    searchable
                    value={consult.clientId ? String(consult.clientId) : 'general'}
                    onChange={(v) => consult.setClientId(v && v !== 'general' ? Number(v) : null)}
                    data={[
                      { value: 'general', label: translate('General consult') },
                      ...(clients.data ?? []).map((c) => ({ value: String(c.id), label: nameOf(c) })),
                    ]}
                    allowDeselect={false}
                  />
                  <SegmentedControl
                    size="xs"
                    value={consult.style}
                    onChange={(v) => consult.setStyle(v as ResponseStyle)}
                    data={STYLES.map((s) => ({ value: s, label: translate(STYLE_TEXT[s].label) }))}
                    aria-label={translate(STYLE_TEXT[consult.style].hint)}
                  />
                </Group>
              </Group>
              <Text size="xs" c="dimmed">
                {translate(STYLE_TEXT[consult.style].hint)}
              </Text>
              {consult.messages.length === 0 && consult.streaming === null && (
                <Stack gap={6}>
                  {starters.map((prompt) => (
                    <Button
                      key={prompt}
                      variant="default"
                      justify="flex-start"
                      size="sm"
                      styles={{ label: { whiteSpace: 'normal', textAlign: 'left' } }}
                      h="auto"
                      py={8}
                      onClick={() => void consult.send(prompt)}
                    >
                      {prompt}
                    </Button>
                  ))}
                </Stack>
              )}
              <ConsultMessages
                messages={consult.messages}
                streaming={consult.streaming}
                documents={consult.documents}
                failure={consult.failure}
                onFollowUp={(prompt) => void consult.send(prompt)}
                save={{ clientId: consult.clientId, clientLabel, conversationId: consult.conversationId }}
              />
              {consult.images.length > 0 && (
                <Group gap="xs">
                  {consult.images.map((file, index) => (
                    <Badge
                      key={`${file.name}-${index}`}
                      variant="light"
                      rightSection={
                        <ActionIcon
                          size="xs"
                          variant="transparent"
                          aria-label={translate('Remove')}
                          onClick={() => consult.setImages(consult.images.filter((_, i) => i !== index))}
                        >
                          <IconX size={10} />
                        </ActionIcon>
                      }
                    >
                      {file.name}
                    </Badge>
                  ))}
                </Group>
              )}
              {imageError && (
                <Text size="xs" c="red.7" role="alert">
                  {imageError}
                </Text>
              )}
              <Group align="flex-end" gap="xs" wrap="nowrap">
                <FileButton multiple accept="image/*" onChange={(files) => addImages(files)}>
                  {(props) => (
                    <ActionIcon {...props} size="lg" variant="default" aria-label={translate('Attach images')} disabled={busy}>
                      <IconPhoto size={18} />
                    </ActionIcon>
                  )}
                </FileButton>
                <Textarea
                  style={{ flex: 1 }}
                  autosize
                  minRows={1}
                  maxRows={8}
                  aria-label={translate('Message Nuvo')}
                  placeholder={translate('Ask about a case, a diagnosis, or what to try next…')}
                  value={consult.draft}
                  onChange={(e) => consult.setDraft(e.currentTarget.value)}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter' && !e.shiftKey) {
                      e.preventDefault();
                      void consult.send(consult.draft);
                    }
                  }}
                />
                <ActionIcon size="lg" aria-label={translate('Send')} loading={busy} onClick={() => void consult.send(consult.draft)}>
                  <IconSend size={18} />
                </ActionIcon>
              </Group>
            </Stack>
          </Card>
        </Grid.Col>
      </Grid>
    </Stack>
  );
}
