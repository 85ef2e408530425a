import { Button, Box, Group, Modal, Paper, Stack, Text } from '@mantine/core';
import { DateTime } from 'luxon';
import { translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { openExternal } from '../../core/lib/links';
import { cancelAppointment } from './api';
import { canRecordAttendance, startOf } from './calendar.logic';
import { videoLink } from './present.logic';
import type { Appointment, ExternalEvent, OverlapMember } from './types';

interface ActionsProps {
  editing: Appointment;
  editingVideo: ReturnType<typeof videoLink>;
  onCheckIn: (appointment: Appointment) => Promise<void>;
  onNoShow: (appointment: Appointment) => Promise<void>;
  onReminder: (appointment: Appointment) => Promise<void>;
  onJoin: (appointment: Appointment) => void;
  cancel: (appointment: Appointment) => Promise<void>;
}

/** The bar under an open appointment: attendance, a reminder, the session, cancelling. */
export function AppointmentActions({ editing, editingVideo, onCheckIn, onNoShow, onReminder, onJoin, cancel }: ActionsProps) {
  return (
    <Box pos="fixed" bottom={16} left="50%" style={{ transform: 'translateX(-50%)', zIndex: 400 }}>
      <Paper shadow="lg" p="xs" radius="md" withBorder>
        <Group gap="xs" data-testid="appointment-actions">
          {canRecordAttendance(editing) && (
            <>
              <Button size="xs" color="green" onClick={() => void onCheckIn(editing)}>
                {translate('✓ Check In')}
              </Button>
              <Button size="xs" color="red" variant="light" onClick={() => void onNoShow(editing)}>
                {translate('No-Show')}
              </Button>
              {editing.patient_id !== null && (
                <Button size="xs" variant="default" onClick={() => void onReminder(editing)}>
                  {translate('Send reminder text now')}
                </Button>
              )}
            </>
          )}
          {editing.patient_id !== null && editingVideo && (
            <Button size="xs" variant="light" onClick={() => onJoin(editing)}>
              {translate('Start Session')}
            </Button>
          )}
          {editingVideo && !editingVideo.safe && (
            <Text size="xs" c="orange">
              {translate('This link is not https and will not be opened.')}
            </Text>
          )}
          <Button size="xs" color="red" variant="subtle" onClick={() => void cancel(editing)}>
            {translate('Cancel appt')}
          </Button>
        </Group>
      </Paper>
    </Box>
  );
}

/** A calendar event from outside Nuvo: shown, never edited here. */
export function ExternalEventModal({ external, setExternal }: { external: ExternalEvent | null; setExternal: (event: null) => void }) {
  return (
    <Modal
      opened={external !== null}
      onClose={() => setExternal(null)}
      title={external?.display_name || translate('Google Calendar event')}
      centered
    >
      {external && (
        <Stack gap="xs">
          <Text size="sm">{startOf(external)?.toFormat('cccc, LLLL d · h:mm a')}</Text>
          <Text size="sm" c="dimmed">
            {external.source_label || translate('Google Calendar')}
          </Text>
          {external.location && <Text size="sm">{external.location}</Text>}
          <Text size="sm">{translate('Read-only from Google. Edit or move this event in the source calendar.')}</Text>
          {external.html_link && (
            <Button variant="light" onClick={() => void openExternal(external.html_link!)}>
              {translate('Open in Google')}
            </Button>
          )}
        </Stack>
      )}
    </Modal>
  );
}

interface ReviewProps {
  reviewing: boolean;
  setReviewing: (open: boolean) => void;
  groups: OverlapMember[][];
  dialogs: ReturnType<typeof useDialogs>;
  say: (text: string, color?: string) => void;
  failure: (error: unknown, fallback: string) => string;
  refresh: () => void;
}

/** The overlapping appointments, group by group, each one deletable. */
export function OverlapReview({ reviewing, setReviewing, groups, dialogs, say, failure, refresh }: ReviewProps) {
  return (
    <Modal opened={reviewing} onClose={() => setReviewing(false)} title={translate('Review overlapping appointments')} size="lg" centered>
      <Stack gap="sm">
        {groups.length === 0 ? (
          <Text>
            {translate('All clear.')} {translate('No overlapping appointments left.')}
          </Text>
        ) : (
          groups.map((group, index) => (
            <Paper key={group.map((member) => member.id).join('-')} withBorder p="sm">
              <Text size="sm" fw={600} mb={4}>
                {translate('Group')} {index + 1} · {group.length} {translate('overlapping')}
              </Text>
              {group.map((member) => (
                <Group key={member.id} justify="space-between">
                  <Text size="sm">
                    {DateTime.fromISO(member.scheduled_start).toLocal().toFormat('ccc, LLL d, h:mm a')} · {member.display_name}
                  </Text>
                  <Button
                    size="compact-xs"
                    color="red"
                    variant="subtle"
                    onClick={async () => {
                      if (
                        !(await dialogs.confirm({
                          title: translate('Delete'),
                          message: translate("Delete this appointment? This can't be undone."),
                          danger: true,
                        }))
                      )
                        return;
                      try {
                        await cancelAppointment(member.id, false);
                      } catch (error) {
                        say(failure(error, 'Could not update'), 'red');
                      }
                      refresh();
                    }}
                  >
                    {translate('Delete')}
                  </Button>
                </Group>
              ))}
            </Paper>
          ))
        )}
        <Text size="xs" c="dimmed">
          {translate('Going forward, the schedule will block overlaps automatically.')}
        </Text>
      </Stack>
    </Modal>
  );
}
