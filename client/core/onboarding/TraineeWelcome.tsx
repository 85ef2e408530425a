import { Alert, Box, Button, Center, Container, Grid, Group, Loader, Paper, Text } from '@mantine/core';
import { Navigate } from 'react-router';
import { translate } from '../i18n';
import { StepRail } from './TraineeParts';
import { CaseStep, ProfileStep, SupervisorStep, TrainingStep, WelcomeStep } from './TraineeSteps';
import { useTraineeWelcome } from './useTraineeWelcome';

const STEPS = [WelcomeStep, ProfileStep, TrainingStep, SupervisorStep];

/** The new trainee's five steps; each is saved on the service, so setup resumes where it stopped. */
export function TraineeWelcome() {
  const w = useTraineeWelcome();
  const { loaded, state, step, error } = w;

  if (loaded.isPending) {
    return (
      <Center mih="100vh">
        <Loader aria-label={translate('Loading')} />
      </Center>
    );
  }
  if (loaded.isError) {
    return (
      <Center mih="100vh" p="md">
        <Alert color="red" title={translate('Could not load onboarding state.')}>
          <Button mt="sm" size="xs" variant="light" onClick={() => void loaded.refetch()}>
            {translate('Try again')}
          </Button>
        </Alert>
      </Center>
    );
  }
  if (loaded.data?.completed) return <Navigate to="/t/dashboard" replace />;
  if (!state) return null;

  const Step = STEPS[step - 1] ?? CaseStep;
  const body = <Step w={w} />;

  return (
    <Box mih="100vh" py="xl" px="md">
      <Container size="lg">
        <Group mb="lg" gap="xs">
          <img src="/favicon.svg" alt="" width={28} height={28} />
          <Text fw={700}>{translate('Trainee setup')}</Text>
        </Group>
        <Grid gap="xl">
          <Grid.Col span={{ base: 12, md: 3 }}>
            <Paper withBorder radius="lg" p="lg">
              <StepRail state={state} current={step} />
            </Paper>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 9 }}>
            <Paper withBorder radius="lg" p="xl">
              {error && (
                <Alert color="red" variant="light" mb="md" role="alert">
                  {error}
                </Alert>
              )}
              {body}
            </Paper>
          </Grid.Col>
        </Grid>
      </Container>
    </Box>
  );
}

export default TraineeWelcome;
