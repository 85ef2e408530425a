import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import type { Wrap } from '../features/manifest';
import {
  AssociateArea,
  ChartMobileRedirect,
  LicensedOnly,
  MobileRedirect,
  NotForTrainees,
  PracticeConsoleOnly,
  PublicOnly,
  RequireClient,
  RequireClinician,
  SessionMobileRedirect,
  ToolMobileRedirect,
  TraineeArea,
} from './guards';

/** The guard chain pieces routes are written with; the rules themselves live in ./guards. */
export const redirect = (to: string): ReactNode => <Navigate to={to} replace />;

export const publicOnly: Wrap = (c) => <PublicOnly>{c}</PublicOnly>;
export const requireClinician: Wrap = (c) => <RequireClinician>{c}</RequireClinician>;
export const requireClient: Wrap = (c) => <RequireClient>{c}</RequireClient>;
export const notForTrainees: Wrap = (c) => <NotForTrainees>{c}</NotForTrainees>;
export const licensedOnly: Wrap = (c) => <LicensedOnly>{c}</LicensedOnly>;
export const consoleOnly: Wrap = (c) => <PracticeConsoleOnly>{c}</PracticeConsoleOnly>;
export const traineeArea: Wrap = (c) => <TraineeArea>{c}</TraineeArea>;
export const associateArea: Wrap = (c) => <AssociateArea>{c}</AssociateArea>;
export const chartMobile: Wrap = (c) => <ChartMobileRedirect>{c}</ChartMobileRedirect>;
export const sessionMobile: Wrap = (c) => <SessionMobileRedirect>{c}</SessionMobileRedirect>;
/** On a phone, the desktop path sends to its phone namesake. */
export const mobileTo =
  (to: string): Wrap =>
  (c) => <MobileRedirect to={to}>{c}</MobileRedirect>;
export const toolMobile =
  (tool: string): Wrap =>
  (c) => <ToolMobileRedirect tool={tool}>{c}</ToolMobileRedirect>;
// The "/m" pages send people to the phone home.
export const mNotForTrainees: Wrap = (c) => <NotForTrainees mobile>{c}</NotForTrainees>;
export const mLicensedOnly: Wrap = (c) => <LicensedOnly mobile>{c}</LicensedOnly>;
export const mConsoleOnly: Wrap = (c) => <PracticeConsoleOnly mobile>{c}</PracticeConsoleOnly>;
