import { Button, Checkbox, Select, Stack, Text, TextInput } from '@mantine/core';
import type { Dispatch, SetStateAction } from 'react';
import { phrase, translate } from '../../core/i18n';
import { consentAfterPhoneEdit } from './patientForm.logic';

/** The client fields both the caseload dialog and the chart's profile editor keep in their state. */
export interface ClientFieldsState {
  first_name: string;
  last_name: string;
  email: string;
  phone: string;
  sms_consent: boolean;
  preferred_contact_method: string;
  gender: string;
}

interface FieldProps<S extends ClientFieldsState> {
  state: S;
  setState: Dispatch<SetStateAction<S>>;
}

// The pieces render without a wrapper of their own so each form keeps its own grid and order.

export function NameFields<S extends ClientFieldsState>({ state, setState, error }: FieldProps<S> & { error?: string }) {
  return (
    <>
      <TextInput
        label={translate('First name')}
        error={error ? translate(error) : undefined}
        value={state.first_name}
        onChange={(e) => setState(withField('first_name', e.currentTarget.value))}
      />
      <TextInput
        label={translate('Last name')}
        value={state.last_name}
        onChange={(e) => setState(withField('last_name', e.currentTarget.value))}
      />
    </>
  );
}

export function EmailPhoneFields<S extends ClientFieldsState>({
  state,
  setState,
  storedPhone,
  emailType,
  emailError,
}: FieldProps<S> & {
  emailError?: string;
  /** The phone as saved on the record: consent only survives an edit that leaves it unchanged. */
  storedPhone: string;
  emailType?: 'email';
}) {
  return (
    <>
      <TextInput
        label={translate('Email')}
        type={emailType}
        error={emailError ? translate(emailError) : undefined}
        value={state.email}
        onChange={(e) => setState(withField('email', e.currentTarget.value))}
      />
      <TextInput
        label={translate('Mobile phone')}
        value={state.phone}
        onChange={(e) => {
          const phone = e.currentTarget.value;
          setState((s) => ({ ...s, phone, sms_consent: consentAfterPhoneEdit(phone, storedPhone, s.sms_consent) }));
        }}
      />
    </>
  );
}

export function ContactPreferences<S extends ClientFieldsState>({
  state,
  setState,
  markPressed = false,
}: FieldProps<S> & { markPressed?: boolean }) {
  const canEmail = state.email.trim() !== '';
  const canSms = state.phone.trim() !== '' && state.sms_consent;
  return (
    <>
      <Checkbox
        label={translate('Client consented to SMS messages')}
        checked={state.sms_consent}
        disabled={state.phone.trim() === ''}
        onChange={(e) => setState(withField('sms_consent', e.currentTarget.checked))}
      />
      <Stack gap={4}>
        <Text size="sm" fw={500}>
          {translate('Preferred contact')}
        </Text>
        <Button.Group>
          {(
            [
              ['ask', phrase('Ask'), true],
              ['email', phrase('Email'), canEmail],
              ['sms', phrase('SMS'), canSms],
            ] as const
          ).map(([value, label, enabled]) => (
            <Button
              key={value}
              size="xs"
              disabled={!enabled}
              variant={state.preferred_contact_method === value && enabled ? 'filled' : 'default'}
              aria-pressed={markPressed ? state.preferred_contact_method === value : undefined}
              onClick={() => setState(withField('preferred_contact_method', value))}
            >
              {translate(label)}
            </Button>
          ))}
        </Button.Group>
      </Stack>
    </>
  );
}

export function GenderSelect<S extends ClientFieldsState>({ state, setState, options }: FieldProps<S> & { options: readonly string[] }) {
  return (
    <Select
      label={translate('Gender')}
      data={options.map((g) => ({ value: g, label: translate(g) }))}
      value={options.includes(state.gender) ? state.gender : null}
      onChange={(value) => setState(withField('gender', value ?? ''))}
      clearable
    />
  );
}

function withField<S extends ClientFieldsState, K extends keyof ClientFieldsState>(key: K, value: ClientFieldsState[K]): (s: S) => S {
  return (s) => ({ ...s, [key]: value });
}
