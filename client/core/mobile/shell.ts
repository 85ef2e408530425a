/**
 * What the mobile shell offers the client: a platform query, its preferences, a biometric
 * prompt, push registration and app-state changes. The shell publishes it as
 * `window.__NUVO_MOBILE__`; in a browser tab and in the desktop host it is absent.
 */
export interface MobileShell {
  /** True when running natively on a phone. */
  isNativePlatform(): boolean;
  /** "ios" or "android". */
  platform(): string;
  preferences: {
    get(key: string): Promise<string | null>;
    /** Absent in shells that only read; writes then simply do not persist. */
    set?(key: string, value: string): Promise<void>;
  };
  /** Notifications the device shows at a set time, without the network. */
  localNotifications?: {
    /** Asks the person; resolves true when granted. */
    requestPermission(): Promise<boolean>;
    /** Android only: the channel the reminders are posted on. */
    createChannel?(channel: { id: string; name: string; description: string; importance: number }): Promise<void>;
    schedule(notifications: LocalNotification[]): Promise<void>;
    /** Calls back with the extra data of a tapped notification; returns an unsubscribe function. */
    onTapped(handler: (extra: Record<string, unknown>) => void): () => void;
  };
  /** A short confirming vibration. */
  haptics?: {
    success(): Promise<void> | void;
  };
  /** Absent when the device has no biometric facility. */
  biometric?: {
    isAvailable(): Promise<boolean>;
    /** Resolves true when the person confirmed with biometrics or the device passcode. */
    authenticate(reason: string): Promise<boolean>;
  };
  push?: {
    /** Asks the person; resolves true when granted. */
    requestPermission(): Promise<boolean>;
    /** The device token for this app. */
    register(): Promise<string>;
    /** Calls back with the data of a tapped notification; returns an unsubscribe function. */
    onNotificationTapped(handler: (data: Record<string, unknown>) => void): () => void;
  };
  /** Calls back whenever the app becomes active or inactive; returns an unsubscribe function. */
  onAppStateChange(handler: (state: { isActive: boolean }) => void): () => void;
  /** Addresses opened from outside the app: the one it was launched with, and later ones. */
  links?: {
    launchUrl(): Promise<string | null>;
    /** Returns an unsubscribe function. */
    onUrlOpen(handler: (url: string) => void): () => void;
  };
  /** The device's back button; the app handles it instead of the shell. */
  backButton?: {
    /** Returns an unsubscribe function. */
    onBack(handler: (state: { canGoBack: boolean }) => void): () => void;
    /** Sends the app to the background. */
    minimize(): Promise<void> | void;
  };
}

export interface LocalNotification {
  id: number;
  title: string;
  body: string;
  at: Date;
  extra: { route: string };
}

/** The phone app's own address scheme ("nuvoapp://verify-email?token=…"). */
export const PHONE_APP_SCHEME = 'nuvoapp';

declare global {
  interface Window {
    __NUVO_MOBILE__?: MobileShell;
  }
}

export function getMobileShell(): MobileShell | null {
  try {
    if (typeof window === 'undefined') return null;
    return window.__NUVO_MOBILE__ ?? null;
  } catch {
    return null;
  }
}

export function isNativeMobile(): boolean {
  try {
    return getMobileShell()?.isNativePlatform() === true;
  } catch {
    return false;
  }
}
