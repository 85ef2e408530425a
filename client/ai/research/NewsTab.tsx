import { Alert, Badge, Button, Card, Group, Loader, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { IconRefresh } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { openExternal } from '../../core/lib/links';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchNews, refreshNews, researchKeys } from './api';
import { type Article, newsAge, sourceColors } from './research.logic';

function ArticleCard({ article, color, featured }: { article: Article; color: string; featured: boolean }) {
  return (
    <Card withBorder radius="md" p="md" data-testid="news-article">
      <Stack gap={6}>
        <Group gap="xs">
          {featured && (
            <Badge size="sm" color="yellow" variant="light">
              {translate('★ Featured')}
            </Badge>
          )}
          <Badge size="sm" color={color} variant="light">
            <ServiceText>{article.source ?? ''}</ServiceText>
          </Badge>
          <Text size="xs" c="dimmed">
            {newsAge(article.fetched_at)}
          </Text>
        </Group>
        {featured ? (
          <Title order={3}>
            <ServiceText>{article.title ?? ''}</ServiceText>
          </Title>
        ) : (
          <Text fw={600}>
            <ServiceText>{article.title ?? ''}</ServiceText>
          </Text>
        )}
        {article.summary && (
          <Text size="sm" c="dimmed" lineClamp={featured ? 4 : 3}>
            <ServiceText>{article.summary}</ServiceText>
          </Text>
        )}
        <Group>
          <Button size="compact-sm" variant="subtle" onClick={() => void openExternal(article.url ?? '')}>
            {translate('Read article')}
          </Button>
        </Group>
      </Stack>
    </Card>
  );
}

/** A short feed of news from the service's configured feed. */
export function NewsTab() {
  const queryClient = useQueryClient();
  const query = useQuery({ queryKey: researchKeys.news, queryFn: fetchNews });
  const [refreshing, setRefreshing] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  // The service reads the feed before it answers, so the list is reloaded as soon as it does.
  const refresh = async () => {
    setRefreshing(true);
    setFailure(null);
    try {
      await refreshNews();
    } catch (e) {
      setFailure(e instanceof Error ? e.message : translate('Could not load news.'));
    } finally {
      await queryClient.invalidateQueries({ queryKey: researchKeys.news });
      setRefreshing(false);
    }
  };
  if (query.isPending) return <Text c="dimmed">{translate('Loading news...')}</Text>;
  if (query.isError)
    return (
      <Alert color="red" variant="light">
        {query.error.message}
      </Alert>
    );
  const articles = query.data;
  const colors = sourceColors(articles);
  const [first, ...rest] = articles;
  return (
    <Stack gap="md">
      <Group justify="flex-end">
        <Button
          variant="default"
          leftSection={refreshing ? <Loader size={14} /> : <IconRefresh size={16} />}
          disabled={refreshing}
          onClick={() => void refresh()}
        >
          {translate('Fetch news')}
        </Button>
      </Group>
      {failure && (
        <Alert color="yellow" variant="light" role="alert">
          {failure}
        </Alert>
      )}
      {!first ? (
        <Card withBorder radius="md" p="xl">
          <Stack align="center" gap="xs">
            <Text fw={600}>{translate('No news yet')}</Text>
            <Text size="sm" c="dimmed">
              {translate('Fetch news to read the latest from the feed.')}
            </Text>
          </Stack>
        </Card>
      ) : (
        <>
          <ArticleCard article={first} color={colors.get(first.source ?? '') ?? 'violet'} featured />
          <SimpleGrid cols={{ base: 1, sm: 2 }}>
            {rest.map((article) => (
              <ArticleCard key={article.id} article={article} color={colors.get(article.source ?? '') ?? 'violet'} featured={false} />
            ))}
          </SimpleGrid>
        </>
      )}
    </Stack>
  );
}
