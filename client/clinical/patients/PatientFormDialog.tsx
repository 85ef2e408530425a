import { ActionIcon, Alert, Button, Divider, Group, Modal, NumberInput, SimpleGrid, Stack, Text, Textarea, TextInput } from '@mantine/core';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { patientKeys, savePatient } from './api';
import { ContactPreferences, EmailPhoneFields, GenderSelect, NameFields } from './ClientFields';
import {
  addMember,
  defaultMembers,
  GENDER_OPTIONS,
  initialFormState,
  removeMember,
  saveRequest,
  validateForm,
  type FormErrors,
  type PatientFormState,
  type UnitKind,
} from './patientForm.logic';
import type { PatientRecord } from './types';
import { DateField } from '../../core/ui/CalendarFields';

interface PatientFormDialogProps {
  opened: boolean;
  /** The record to edit; null adds a new client. */
  record: PatientRecord | null;
  onClose(): void;
  onSaved?(record: PatientRecord): void;
}

const KINDS: { value: UnitKind; label: string }[] = [
  { value: 'individual', label: phrase('Individual') },
  { value: 'couple', label: phrase('Couple') },
  { value: 'family', label: phrase('Family') },
];

export function PatientFormDialog({ opened, record, onClose, onSaved }: PatientFormDialogProps) {
  const queryClient = useQueryClient();
  const [form, setForm] = useState<PatientFormState>(() => initialFormState(record));
  // Shown after the first save attempt, then kept current as the clinician corrects the fields.
  const [checked, setChecked] = useState(false);
  const errors: FormErrors = checked ? validateForm(form) : {};
  const err = (key: keyof FormErrors) => (errors[key] ? translate(errors[key]) : undefined);
  const storedPhone = typeof record?.phone === 'string' ? record.phone : '';

  // Filled when the dialog opens (or switches record), never by a background reload of the list.
  useEffect(() => {
    if (opened) {
      setForm(initialFormState(record));
      setChecked(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [opened, record?.id]);

  const save = useMutation({
    mutationFn: () => savePatient(saveRequest(form, record)),
    onSuccess: async (saved) => {
      await queryClient.invalidateQueries({ queryKey: patientKeys.all });
      onSaved?.(saved);
      onClose();
    },
  });

  const set = <K extends keyof PatientFormState>(key: K, value: PatientFormState[K]) => setForm((f) => ({ ...f, [key]: value }));
  const isUnit = form.kind !== 'individual';

  return (
    <Modal
      opened={opened}
      onClose={() => {
        save.reset();
        onClose();
      }}
      title={translate(record ? 'Edit client' : 'Add client')}
      size="lg"
      centered
    >
      <form
        onSubmit={(event) => {
          event.preventDefault();
          setChecked(true);
          if (Object.keys(validateForm(form)).length > 0) return;
          save.mutate();
        }}
      >
        <Stack gap="md">
          {!record && (
            <Button.Group>
              {KINDS.map((kind) => (
                <Button
                  key={kind.value}
                  variant={form.kind === kind.value ? 'filled' : 'default'}
                  onClick={() => setForm((f) => ({ ...f, kind: kind.value, members: defaultMembers(kind.value) }))}
                  aria-pressed={form.kind === kind.value}
                >
                  {translate(kind.label)}
                </Button>
              ))}
            </Button.Group>
          )}

          {isUnit ? (
            <Stack gap="xs">
              <TextInput
                label={translate(form.kind === 'couple' ? 'Couple name' : 'Family name')}
                placeholder={translate(form.kind === 'couple' ? 'e.g. Sarah and Alex' : 'e.g. The Garcias')}
                value={form.display_name}
                onChange={(e) => set('display_name', e.currentTarget.value)}
              />
              <Text size="sm" fw={500}>
                {translate('Members')}{' '}
                <Text span size="xs" c="dimmed">
                  {translate('(each member gets a linked chart)')}
                </Text>
              </Text>
              {form.members.map((member, index) => (
                <Group key={index} gap="xs" wrap="nowrap" align="flex-start">
                  <TextInput
                    style={{ flex: 1 }}
                    aria-label={`${translate('Member')} ${index + 1}`}
                    placeholder={`${translate('Member')} ${index + 1}: ${translate('name or initials')}`}
                    error={err(`member.${index}`)}
                    value={member}
                    onChange={(e) => {
                      const value = e.currentTarget.value;
                      setForm((f) => ({ ...f, members: f.members.map((m, i) => (i === index ? value : m)) }));
                    }}
                  />
                  <ActionIcon
                    variant="subtle"
                    color="gray"
                    disabled={form.members.length <= 1}
                    aria-label={`${translate('Remove member')} ${index + 1}`}
                    onClick={() => set('members', removeMember(form.members, index))}
                  >
                    ✕
                  </ActionIcon>
                </Group>
              ))}
              <Button variant="subtle" size="xs" w="fit-content" onClick={() => set('members', addMember(form.members))}>
                {translate('Add member')}
              </Button>
            </Stack>
          ) : (
            <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
              <NameFields state={form} setState={setForm} error={errors.name} />
              <NumberInput
                label={translate('Age')}
                error={err('age')}
                min={0}
                max={120}
                allowDecimal={false}
                allowNegative={false}
                value={form.age === '' ? '' : Number(form.age)}
                onChange={(value) => set('age', value === '' ? '' : String(value))}
              />
              <GenderSelect state={form} setState={setForm} options={GENDER_OPTIONS} />
            </SimpleGrid>
          )}

          <Divider label={translate('Contact')} labelPosition="left" />
          <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
            <EmailPhoneFields state={form} setState={setForm} storedPhone={storedPhone} emailType="email" emailError={errors.email} />
          </SimpleGrid>
          <ContactPreferences state={form} setState={setForm} markPressed />

          <Divider label={translate('Clinical')} labelPosition="left" />
          <Textarea
            label={translate('Presenting concerns')}
            autosize
            minRows={2}
            value={form.presenting_concerns}
            onChange={(e) => set('presenting_concerns', e.currentTarget.value)}
          />
          <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
            <TextInput
              label={translate('Current diagnoses')}
              value={form.diagnoses}
              onChange={(e) => set('diagnoses', e.currentTarget.value)}
            />
            <TextInput
              label={translate('ICD-10 codes')}
              description={translate('Required on superbills. Comma-separated.')}
              value={form.icd10_codes}
              onChange={(e) => set('icd10_codes', e.currentTarget.value)}
            />
          </SimpleGrid>

          <Divider label={translate('Billing and records')} labelPosition="left" />
          <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
            {/* A couple or family has no one birth date: each member's chart keeps its own. */}
            {!isUnit && (
              <DateField
                label={translate('Date of birth')}
                error={err('date_of_birth')}
                value={form.date_of_birth}
                onChange={(value) => set('date_of_birth', value)}
              />
            )}
            <TextInput
              label={translate('Insurance payer')}
              value={form.insurance_payer_name}
              onChange={(e) => set('insurance_payer_name', e.currentTarget.value)}
            />
            <TextInput
              label={translate('Member ID')}
              value={form.insurance_member_id}
              onChange={(e) => set('insurance_member_id', e.currentTarget.value)}
            />
          </SimpleGrid>
          <Textarea
            label={translate('Mailing address')}
            autosize
            minRows={2}
            value={form.address}
            onChange={(e) => set('address', e.currentTarget.value)}
          />
          <Textarea
            label={translate('Additional notes')}
            autosize
            minRows={2}
            value={form.notes}
            onChange={(e) => set('notes', e.currentTarget.value)}
          />

          {save.error && (
            <Alert color="red" variant="light" role="alert">
              {save.error.message}
            </Alert>
          )}
          <Group justify="flex-end">
            <Button variant="default" onClick={onClose}>
              {translate('Cancel')}
            </Button>
            <Button type="submit" loading={save.isPending}>
              {translate(record ? 'Save changes' : 'Add client')}
            </Button>
          </Group>
        </Stack>
      </form>
    </Modal>
  );
}
