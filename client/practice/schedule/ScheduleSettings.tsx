import { Anchor, Group, Stack, Title } from '@mantine/core';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { OutsideCalendarSection } from './OutsideCalendar';
import { FeedSection } from './FeedSettings';
import { StatesSection } from './LicensedStatesSettings';
import { RemindersSection } from './RemindersSettings';
import { WorkingHoursSection } from './WorkingHoursSettings';

export default function ScheduleSettings() {
  return (
    <Stack p="md" gap="md" maw={900}>
      <Group justify="space-between">
        <Title order={2}>{translate('Scheduling settings')}</Title>
        <Anchor component={Link} to="/schedule">
          {translate('Back to the schedule')}
        </Anchor>
      </Group>
      <OutsideCalendarSection />
      <WorkingHoursSection />
      <RemindersSection />
      <StatesSection />
      <FeedSection />
    </Stack>
  );
}
