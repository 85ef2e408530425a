import { Button, Card, Group, Stack, Text, Title, UnstyledButton } from '@mantine/core';
import { useEffect, useState } from 'react';
import { currentLanguage, isLanguageCode, LANGUAGES, LOCALE_STORAGE_KEY, t, translate, type LanguageCode } from '.';
import { writeStorage } from '../lib/storage';

/** The reload after a choice; an object so tests can watch it (jsdom cannot reload). */
export const languageReload = {
  reload(): void {
    window.location.reload();
  },
};

export interface LanguagePickerProps {
  /** Saves the choice where the account lives (the clinician's settings); failures are ignored. */
  persist?: (code: LanguageCode) => Promise<unknown> | unknown;
  /** Reads the account's choice when the picker opens; failures are ignored. */
  syncFrom?: () => Promise<unknown> | unknown;
}

/**
 * The language card of the settings pages. A choice reloads the page, so every string and every
 * formatted date comes back in the new language at once.
 */
export function LanguagePicker({ persist, syncFrom }: LanguagePickerProps) {
  const [pending, setPending] = useState<LanguageCode | null>(null);
  const [saving, setSaving] = useState(false);
  const current = currentLanguage();

  useEffect(() => {
    if (!syncFrom) return;
    void (async () => {
      try {
        await syncFrom();
      } catch {
        // The device's own state stands.
      }
    })();
    // Once per opening of the picker.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const confirm = async () => {
    const code = pending;
    if (!isLanguageCode(code)) {
      setPending(null);
      return;
    }
    setSaving(true);
    writeStorage(LOCALE_STORAGE_KEY, code);
    try {
      await persist?.(code);
    } catch {
      // The choice is stored here already; the account catches up next time.
    }
    languageReload.reload();
  };

  const chosen = LANGUAGES.find((language) => language.code === pending);
  return (
    <Card withBorder radius="lg" p="lg" bg="var(--nuvo-surface)">
      <Stack gap="sm">
        <div>
          <Title order={3} fz="lg">
            {t('settings.language')}
          </Title>
          <Text size="sm" c="dimmed">
            {t('settings.language_desc')}
          </Text>
        </div>
        <Stack gap={4} role="list" aria-label={t('settings.language')}>
          {LANGUAGES.map((language) => {
            const selected = language.code === current;
            return (
              <UnstyledButton
                key={language.code}
                role="listitem"
                lang={language.code}
                aria-current={selected ? 'true' : undefined}
                onClick={() => setPending(selected ? null : language.code)}
                px="sm"
                py={6}
                style={{ borderRadius: 8 }}
                bg={selected ? 'var(--nuvo-surface-raised)' : undefined}
              >
                <Group justify="space-between">
                  <Text>{translate(language.label)}</Text>
                  {selected && <Text aria-hidden>✓</Text>}
                </Group>
              </UnstyledButton>
            );
          })}
        </Stack>
        {chosen && (
          <Card withBorder radius="md" p="md" role="alertdialog" aria-label={t('settings.language')} lang={chosen.code}>
            <Stack gap="sm">
              <Text size="sm">{t('settings.reload_warning', { lng: chosen.code, language: chosen.label })}</Text>
              <Group justify="flex-end">
                <Button variant="subtle" color="gray" disabled={saving} onClick={() => setPending(null)}>
                  {t('actions.cancel')}
                </Button>
                <Button loading={saving} onClick={() => void confirm()}>
                  {t('actions.continue', { lng: chosen.code })}
                </Button>
              </Group>
            </Stack>
          </Card>
        )}
      </Stack>
    </Card>
  );
}
