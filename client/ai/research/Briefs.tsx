import { Stack, Tabs, Text, Title } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { BriefsTab } from './BriefsTab';
import { NewsTab } from './NewsTab';

/** Research syntheses and mental-health news. */
export default function Briefs() {
  const [tab, setTab] = useState<string | null>('research');
  return (
    <Stack maw={960} gap="md">
      <Title order={2}>{translate('Clinical Intelligence')}</Title>
      <Tabs value={tab} onChange={setTab}>
        <Tabs.List>
          <Tabs.Tab value="research">{translate('Research Synthesis')}</Tabs.Tab>
          <Tabs.Tab value="news">{translate('Mental Health News')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="research" pt="md">
          <Stack gap="md">
            <Text size="sm" c="dimmed">
              {translate('Peer-reviewed research synthesized into actionable clinical guidance')}
            </Text>
            <BriefsTab />
          </Stack>
        </Tabs.Panel>
        <Tabs.Panel value="news" pt="md">
          <Stack gap="md">
            <Text size="sm" c="dimmed">
              {translate('Daily clinical news from trusted sources, refreshed every morning')}
            </Text>
            {tab === 'news' && <NewsTab />}
          </Stack>
        </Tabs.Panel>
      </Tabs>
    </Stack>
  );
}
