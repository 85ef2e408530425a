import { Button, Checkbox, Chip, Group, NumberInput, Select, Slider, Stack, Text, Textarea, TextInput } from '@mantine/core';
import { translate } from '../../core/i18n';
import { isCouple } from './structure.logic';
import type { Annotation, GenogramMap, Household, Person, Relationship } from './types';
import {
  COUPLE_STATUSES,
  EXTENDED_QUALITIES,
  GENDER_LABELS,
  MARKERS,
  QUALITY_LABELS,
  RELATIONSHIP_TYPES,
  ROLE_LABELS,
  STANDARD_QUALITIES,
} from './vocab';

/** The inspector: edits the selected person, line, note or household. */

const options = (table: Record<string, string>) => Object.entries(table).map(([value, label]) => ({ value, label: translate(label) }));
const numberOrNull = (value: string | number) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

const MARKER_GROUPS = [...new Set(MARKERS.map((m) => m.group))];

function PersonForm({
  person,
  onChange,
  onAddParents,
  onAddChild,
}: {
  person: Person;
  onChange(p: Partial<Person>): void;
  onAddParents(): void;
  onAddChild(): void;
}) {
  return (
    <Stack gap="xs">
      <TextInput label={translate('Name')} value={person.name} onChange={(e) => onChange({ name: e.currentTarget.value })} />
      <Group grow>
        <Select
          label={translate('Role')}
          data={options(ROLE_LABELS)}
          value={person.role}
          allowDeselect={false}
          onChange={(v) => v && onChange({ role: v })}
        />
        <Select
          label={translate('Gender marker')}
          data={options(GENDER_LABELS)}
          value={person.gender}
          allowDeselect={false}
          onChange={(v) => v && onChange({ gender: v as Person['gender'] })}
        />
      </Group>
      <Group grow>
        <NumberInput
          label={translate('Age')}
          min={0}
          max={149}
          value={person.age ?? ''}
          onChange={(v) => onChange({ age: numberOrNull(v) })}
        />
        <NumberInput
          label={translate('Born')}
          min={1}
          max={2999}
          value={person.birthYear ?? ''}
          onChange={(v) => onChange({ birthYear: numberOrNull(v) })}
        />
        <NumberInput
          label={translate('Died')}
          min={1}
          max={2999}
          value={person.deathYear ?? ''}
          onChange={(v) => {
            const year = numberOrNull(v);
            onChange({ deathYear: year, ...(year !== null ? { deceased: true } : {}) });
          }}
        />
      </Group>
      <Group>
        <Checkbox
          label={translate('Deceased')}
          checked={person.deceased}
          onChange={(e) => onChange({ deceased: e.currentTarget.checked })}
        />
        <Checkbox label={translate('LGBTQ+')} checked={person.lgbtq} onChange={(e) => onChange({ lgbtq: e.currentTarget.checked })} />
      </Group>
      <Select
        label={translate('Transgender')}
        clearable
        data={[
          { value: 'man', label: translate('Transgender man') },
          { value: 'woman', label: translate('Transgender woman') },
        ]}
        value={person.trans ?? null}
        onChange={(v) => onChange({ trans: v === 'man' || v === 'woman' ? v : undefined })}
      />
      <Text size="sm" fw={600}>
        {translate('Clinical markers')}
      </Text>
      <Chip.Group multiple value={person.tags} onChange={(tags) => onChange({ tags })}>
        <Stack gap={6}>
          {MARKER_GROUPS.map((group) => (
            <Stack key={group} gap={4}>
              <Text size="xs" c="dimmed">
                {translate(group)}
              </Text>
              <Group gap={4}>
                {MARKERS.filter((m) => m.group === group).map((m) => (
                  <Chip key={m.value} value={m.value} size="xs" color={m.color} variant="light">
                    {translate(m.label)}
                  </Chip>
                ))}
              </Group>
            </Stack>
          ))}
        </Stack>
      </Chip.Group>
      <Textarea
        label={translate('Notes')}
        autosize
        minRows={2}
        value={person.notes}
        onChange={(e) => onChange({ notes: e.currentTarget.value })}
      />
      <Group>
        <Button size="xs" variant="default" onClick={onAddParents}>
          {translate('Add parents')}
        </Button>
        <Button size="xs" variant="default" onClick={onAddChild}>
          {translate('Add child')}
        </Button>
      </Group>
    </Stack>
  );
}

function RelationshipForm({
  link,
  onChange,
  onAddChild,
}: {
  link: Relationship;
  onChange(r: Partial<Relationship>): void;
  onAddChild(): void;
}) {
  const couple = isCouple(link);
  return (
    <Stack gap="xs">
      <Select
        label={translate('Type')}
        data={options(RELATIONSHIP_TYPES)}
        value={link.type}
        allowDeselect={false}
        onChange={(v) => {
          if (!v) return;
          const type = v as Relationship['type'];
          const nowCouple = type === 'partner' || type === 'former_partner';
          onChange({ type, status: nowCouple ? (link.status ?? (type === 'partner' ? 'married' : 'divorced')) : undefined });
        }}
      />
      {couple ? (
        <>
          <Select
            label={translate('Couple status')}
            data={options(COUPLE_STATUSES)}
            value={link.status ?? 'married'}
            allowDeselect={false}
            onChange={(v) => v && onChange({ status: v })}
          />
          <Group grow>
            <TextInput
              label={translate('Married')}
              placeholder="2004"
              value={link.marriageDate ?? ''}
              onChange={(e) => onChange({ marriageDate: e.currentTarget.value })}
            />
            <TextInput
              label={translate('Separated / divorced')}
              placeholder="2015"
              value={link.endDate ?? ''}
              onChange={(e) => onChange({ endDate: e.currentTarget.value })}
            />
          </Group>
          <Button size="xs" variant="default" onClick={onAddChild}>
            {translate('Add child to this couple')}
          </Button>
        </>
      ) : (
        <Select
          label={translate('Emotional quality')}
          searchable
          data={[
            { group: translate('Standard notation'), items: options(STANDARD_QUALITIES) },
            { group: translate('Nuvo extensions'), items: options(EXTENDED_QUALITIES) },
            { group: translate('Other'), items: [{ value: 'unknown', label: translate(QUALITY_LABELS.unknown ?? 'Unknown') }] },
          ]}
          value={link.quality}
          allowDeselect={false}
          onChange={(v) => v && onChange({ quality: v })}
        />
      )}
      <TextInput label={translate('Label')} value={link.label} onChange={(e) => onChange({ label: e.currentTarget.value })} />
      <Textarea
        label={translate('Notes')}
        autosize
        minRows={2}
        value={link.notes}
        onChange={(e) => onChange({ notes: e.currentTarget.value })}
      />
    </Stack>
  );
}

export function NoteForm({ note, onChange }: { note: Annotation; onChange(a: Partial<Annotation>): void }) {
  return (
    <Stack gap="xs">
      <Textarea
        label={translate('Text')}
        autosize
        minRows={3}
        value={note.text}
        onChange={(e) => onChange({ text: e.currentTarget.value })}
      />
      <Text size="sm">{translate('Width')}</Text>
      <Slider min={220} max={460} step={20} value={note.width} onChange={(width) => onChange({ width })} label={(v) => String(v)} />
    </Stack>
  );
}

function HouseholdForm({ household, onChange }: { household: Household; onChange(h: Partial<Household>): void }) {
  return (
    <Stack gap="xs">
      <TextInput label={translate('Label')} value={household.label} onChange={(e) => onChange({ label: e.currentTarget.value })} />
      <Group grow>
        <NumberInput
          label={translate('Width')}
          min={120}
          value={household.width}
          onChange={(v) => onChange({ width: Math.max(120, numberOrNull(v) ?? 120) })}
        />
        <NumberInput
          label={translate('Height')}
          min={100}
          value={household.height}
          onChange={(v) => onChange({ height: Math.max(100, numberOrNull(v) ?? 100) })}
        />
      </Group>
    </Stack>
  );
}

export interface InspectorActions {
  onPerson(id: string, change: Partial<Person>): void;
  onRelationship(id: string, change: Partial<Relationship>): void;
  onNote(id: string, change: Partial<Annotation>): void;
  onHousehold(id: string, change: Partial<Household>): void;
  onAddParents(id: string): void;
  onAddChild(id: string): void;
  onAddChildToCouple(id: string): void;
}

export function Inspector({ map, selected, actions }: { map: GenogramMap; selected: string | null; actions: InspectorActions }) {
  const person = map.people.find((p) => p.id === selected);
  if (person)
    return (
      <PersonForm
        key={person.id}
        person={person}
        onChange={(c) => actions.onPerson(person.id, c)}
        onAddParents={() => actions.onAddParents(person.id)}
        onAddChild={() => actions.onAddChild(person.id)}
      />
    );
  const link = map.relationships.find((r) => r.id === selected);
  if (link)
    return (
      <RelationshipForm
        key={link.id}
        link={link}
        onChange={(c) => actions.onRelationship(link.id, c)}
        onAddChild={() => actions.onAddChildToCouple(link.id)}
      />
    );
  const note = map.annotations.find((a) => a.id === selected);
  if (note) return <NoteForm key={note.id} note={note} onChange={(c) => actions.onNote(note.id, c)} />;
  const household = map.households.find((h) => h.id === selected);
  if (household) return <HouseholdForm key={household.id} household={household} onChange={(c) => actions.onHousehold(household.id, c)} />;
  return (
    <Text size="sm" c="dimmed">
      {translate('Select a person, line, note or household to edit it.')}
    </Text>
  );
}
