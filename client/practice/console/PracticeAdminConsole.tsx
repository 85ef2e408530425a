import { Badge, Button, Card, Center, Group, Skeleton, Stack, Text, Title } from '@mantine/core';
import { IconUsersGroup } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useLocation } from 'react-router';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { NotAvailableYet } from '../../core/ui/NotAvailableYet';
import { ServiceText } from '../../core/ui/ServiceText';
import { consoleKeys, fetchPractice } from './api';
import { GROUP_SECTIONS, isGroupMode, practiceFailure, SECTION_TITLES, sectionOf, type Section } from './console.logic';
import { IntakeSection } from './IntakeSection';
import { SupervisionSection } from './SupervisionSection';
import { TeamSection } from './TeamSection';
import { TodaySection } from './TodaySection';

function ConsoleLoading() {
  return (
    <Stack gap="md" aria-busy="true" aria-label={translate('Loading')}>
      <Skeleton height={30} width={260} radius="sm" />
      <Skeleton height={96} radius="lg" />
      <Skeleton height={220} radius="lg" />
    </Stack>
  );
}

function ConsoleUnavailable({ text, onRetry, retrying }: { text: string; onRetry: () => void; retrying: boolean }) {
  return (
    <Center mih="50vh">
      <Card withBorder radius="lg" padding="xl" maw={460} w="100%">
        <Stack align="center" gap="sm" ta="center">
          <Title order={1} fz={22}>
            {translate('Practice Admin')}
          </Title>
          <Text role="alert">{translate(text)}</Text>
          <Button variant="default" onClick={onRetry} loading={retrying}>
            {translate('Try again')}
          </Button>
        </Stack>
      </Card>
    </Center>
  );
}

function GroupToolsHidden({ title }: { title: string }) {
  return (
    <Card withBorder radius="lg" padding="xl" data-testid="group-hidden">
      <Stack align="center" gap="xs" ta="center">
        <IconUsersGroup size={32} stroke={1.5} color="var(--mantine-color-dimmed)" aria-hidden />
        <Title order={2} fz={18}>
          {translate(title)}
        </Title>
        <Text c="dimmed">{translate('Group tools are hidden for this solo practice')}</Text>
        <Text size="sm" c="dimmed">
          {translate('They appear once a second member joins or group practice is turned on for your account.')}
        </Text>
      </Stack>
    </Card>
  );
}

function SectionBody({ section, group, mobile }: { section: Section; group: boolean; mobile: boolean }) {
  if (section === 'today') return <TodaySection group={group} mobile={mobile} />;
  if (GROUP_SECTIONS.has(section) && !group) return <GroupToolsHidden title={SECTION_TITLES[section]} />;
  if (section === 'supervision') return <SupervisionSection mobile={mobile} />;
  if (section === 'team') return <TeamSection mobile={mobile} />;
  if (section === 'intake') return <IntakeSection mobile={mobile} />;
  return <NotAvailableYet title={SECTION_TITLES[section]} inline />;
}

/** The practice console: the practice first, then the section the address names. */
export default function PracticeAdminConsole() {
  const { pathname } = useLocation();
  const { therapist } = useAuth();
  const mobile = pathname.startsWith('/m/');
  const section = sectionOf(pathname) ?? 'today';
  const practice = useQuery({ queryKey: consoleKeys.practice, queryFn: fetchPractice, retry: false });
  const group = isGroupMode(therapist, practice.data);

  let body;
  if (practice.isPending) body = <ConsoleLoading />;
  else if (practice.isError)
    body = (
      <ConsoleUnavailable
        text={practiceFailure(practice.error).text}
        onRetry={() => void practice.refetch()}
        retrying={practice.isFetching}
      />
    );
  else
    body = (
      <Stack gap={mobile ? 'md' : 'lg'}>
        <Group justify="space-between" align="flex-end" wrap="wrap" gap="xs">
          <Stack gap={2}>
            <Title order={1} fz={mobile ? 22 : 28}>
              {translate('Practice Admin')}
            </Title>
            <Text c="dimmed" fw={500}>
              <ServiceText>{practice.data?.name || translate('Your practice')}</ServiceText>
            </Text>
          </Stack>
          <Badge variant="light" color={group ? 'nuvo' : 'gray'}>
            {translate(group ? 'Group practice' : 'Solo practice')}
          </Badge>
        </Group>
        {section !== 'today' && (
          <Title order={2} fz={20}>
            {translate(SECTION_TITLES[section])}
          </Title>
        )}
        <SectionBody section={section} group={group} mobile={mobile} />
      </Stack>
    );

  return (
    <Stack p={mobile ? 'md' : 'lg'} maw={1200} mx="auto" w="100%">
      {body}
    </Stack>
  );
}
