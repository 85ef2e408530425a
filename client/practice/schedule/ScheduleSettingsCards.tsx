import { Anchor } from '@mantine/core';
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { SettingsCard } from '../../core/settings/cards';
import { RemindersSection } from './RemindersSettings';
import { SectionFrameContext } from './settingsSection';
import { WorkingHoursSection } from './WorkingHoursSettings';

function SettingsFrame({ title, children }: { title: string; children: ReactNode }) {
  return <SettingsCard title={title}>{children}</SettingsCard>;
}

/**
 * The scheduling settings a clinician expects under Settings: the same controls as the
 * scheduling settings page, so both places edit one record; the rest stays on that page.
 */
export default function ScheduleSettingsCards() {
  return (
    <SectionFrameContext.Provider value={SettingsFrame}>
      <WorkingHoursSection />
      <RemindersSection />
      <Anchor component={Link} to="/schedule/settings" size="sm">
        {translate('All scheduling settings')}
      </Anchor>
    </SectionFrameContext.Provider>
  );
}
