import { Button, Checkbox, Group, Stack, Switch, TextInput } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { fetchProfile, saveProfile, scheduleKeys } from './api';
import { isHourMinute } from './calendar.logic';
import { TimeField } from '../../core/ui/CalendarFields';
import { Note, Section, bad, ok } from './settingsSection';

const DAYS = [1, 2, 3, 4, 5, 6, 0];
const dayLabel = (d: number) => new Date(2026, 0, 4 + d).toLocaleDateString(undefined, { weekday: 'short' });

export function WorkingHoursSection() {
  const queryClient = useQueryClient();
  const profile = useQuery({ queryKey: scheduleKeys.profile, queryFn: fetchProfile });
  const [enforced, setEnforced] = useState(false);
  const [start, setStart] = useState('08:00');
  const [end, setEnd] = useState('19:00');
  const [days, setDays] = useState<string[]>(['1', '2', '3', '4', '5']);
  const [video, setVideo] = useState('');
  const [note, setNote] = useState<Note>(null);
  useEffect(() => {
    const hours = profile.data?.working_hours;
    setEnforced(Boolean(hours));
    if (hours) {
      setStart(hours.start);
      setEnd(hours.end);
      setDays(hours.days.map(String));
    }
    setVideo(profile.data?.telehealth_url ?? '');
  }, [profile.data]);
  const saveHours = async () => {
    if (enforced && (!isHourMinute(start) || !isHourMinute(end) || start >= end || days.length === 0)) {
      return setNote({ text: translate('Pick at least one day and a start time earlier than the end time.'), color: 'red' });
    }
    try {
      await saveProfile(
        { working_hours: enforced ? { start, end, days: days.map(Number).sort() } : null },
        phrase('Failed to save working hours'),
      );
      setNote(ok('Saved.'));
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.profile });
    } catch (error) {
      setNote(bad(error, 'Failed to save working hours'));
    }
  };
  const saveVideo = async () => {
    try {
      await saveProfile({ telehealth_url: video.trim() || null }, phrase('Failed to save telehealth URL'));
      setNote(ok('Saved.'));
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.profile });
    } catch (error) {
      setNote(bad(error, 'Failed to save telehealth URL'));
    }
  };
  return (
    <Section title={translate('Working hours and video link')}>
      <Stack gap="sm">
        <Switch label={translate('Enforce working hours')} checked={enforced} onChange={(e) => setEnforced(e.currentTarget.checked)} />
        <Group>
          <TimeField label={translate('Start')} value={start} onChange={setStart} disabled={!enforced} />
          <TimeField label={translate('End')} value={end} onChange={setEnd} disabled={!enforced} />
        </Group>
        <Checkbox.Group value={days} onChange={setDays}>
          <Group gap="xs">
            {DAYS.map((d) => (
              <Checkbox key={d} value={String(d)} label={dayLabel(d)} disabled={!enforced} />
            ))}
          </Group>
        </Checkbox.Group>
        <Group>
          <Button size="xs" onClick={() => void saveHours()}>
            {translate('Save working hours')}
          </Button>
        </Group>
        <Group align="flex-end">
          <TextInput
            label={translate('Your standing video link')}
            placeholder="https://"
            value={video}
            onChange={(e) => setVideo(e.currentTarget.value)}
            style={{ flex: 1 }}
          />
          <Button size="xs" variant="default" onClick={() => void saveVideo()}>
            {translate('Save link')}
          </Button>
        </Group>
        <Note note={note} />
      </Stack>
    </Section>
  );
}
