import { ActionIcon, Badge, Button, Checkbox, Group, Stack, Text, TextInput } from '@mantine/core';
import { IconX } from '@tabler/icons-react';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { DateField } from '../../core/ui/CalendarFields';
import { ServiceText } from '../../core/ui/ServiceText';
import type { NewTodo, SupervisionItem } from './types';

/** One line becomes a queued question for this group. */
export function QuickQuestion({ onAdd }: { onAdd: (text: string) => Promise<boolean> }) {
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const add = async () => {
    if (!text.trim()) return;
    setBusy(true);
    // The line is cleared only once it is saved.
    if (await onAdd(text.trim())) setText('');
    setBusy(false);
  };
  return (
    <Group gap="xs" align="flex-end" wrap="nowrap">
      <TextInput
        style={{ flex: 1 }}
        label={translate('Quick one-line question')}
        value={text}
        maxLength={200}
        onChange={(event) => setText(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') void add();
        }}
      />
      <Button variant="light" onClick={() => void add()} loading={busy} disabled={!text.trim()}>
        {translate('Add question')}
      </Button>
    </Group>
  );
}

/** The group's open questions; a checked one becomes discussed when the page is saved. */
export function OpenItems({
  items,
  checked,
  onCheck,
}: {
  items: SupervisionItem[];
  checked: ReadonlySet<number>;
  onCheck: (id: number, on: boolean) => void;
}) {
  if (items.length === 0) {
    return (
      <Text size="sm" c="dimmed">
        {translate('No open questions for this group.')}
      </Text>
    );
  }
  return (
    <Stack gap="xs">
      <Text size="xs" c="dimmed">
        {translate('Check anything you covered with your supervisor. Checked items become discussed when you save.')}
      </Text>
      {items.map((item) => (
        <Checkbox
          key={item.id}
          wrapperProps={{ 'data-testid': 'open-item' }}
          checked={checked.has(item.id)}
          onChange={(event) => onCheck(item.id, event.currentTarget.checked)}
          label={
            <Stack gap={0}>
              <Group gap={6}>
                <Text size="sm" fw={500}>
                  <ServiceText>{item.title}</ServiceText>
                </Text>
                {item.priority === 'high' && (
                  <Badge size="xs" color="red" variant="light">
                    {translate('high')}
                  </Badge>
                )}
              </Group>
              {item.details && (
                <Text size="xs" c="dimmed" lineClamp={3} style={{ whiteSpace: 'pre-wrap' }}>
                  <ServiceText>{item.details}</ServiceText>
                </Text>
              )}
            </Stack>
          }
        />
      ))}
    </Stack>
  );
}

/** To-dos being added on this page, not yet saved. */
export function NewTodos({ todos, onChange }: { todos: NewTodo[]; onChange: (todos: NewTodo[]) => void }) {
  const [text, setText] = useState('');
  const [due, setDue] = useState('');
  const add = () => {
    if (!text.trim()) return;
    onChange([...todos, { text: text.trim(), due_at: due || null }]);
    setText('');
    setDue('');
  };
  return (
    <Stack gap="xs">
      {todos.map((todo, index) => (
        <Group key={index} gap="xs" wrap="nowrap" data-testid="new-todo">
          <Badge size="xs" variant="light">
            {translate('New')}
          </Badge>
          <Text size="sm" style={{ flex: 1 }}>
            <ServiceText>{todo.text}</ServiceText>
          </Text>
          {todo.due_at && (
            <Text size="xs" c="dimmed">
              {translate('Due {date}', { date: formatCalendarDate(todo.due_at) })}
            </Text>
          )}
          <ActionIcon
            variant="subtle"
            color="gray"
            aria-label={translate('Remove')}
            onClick={() => onChange(todos.filter((_, i) => i !== index))}
          >
            <IconX size={14} />
          </ActionIcon>
        </Group>
      ))}
      <Group gap="xs" align="flex-end" wrap="wrap">
        <TextInput
          style={{ flex: 1, minWidth: 200 }}
          label={translate('New to-do')}
          value={text}
          maxLength={500}
          onChange={(event) => setText(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') add();
          }}
        />
        <DateField label={translate('Due (optional)')} value={due} onChange={setDue} />
        <Button variant="light" onClick={add} disabled={!text.trim()}>
          {translate('Add to-do')}
        </Button>
      </Group>
    </Stack>
  );
}
