import { ActionIcon, Anchor, Group, Text, Tooltip } from '@mantine/core';
import { IconCopy } from '@tabler/icons-react';
import { useState } from 'react';
import { translate } from '../i18n';
import { copyText } from '../lib/clipboard';
import { phoneHref, type PhoneAction } from '../lib/links';

interface PhoneNumberProps {
  number: string;
  action?: PhoneAction;
  /** The text message to prefill, for "text" links. */
  body?: string;
  /** What the link reads, when it is not the number itself (e.g. "Call or text 988"). */
  label?: string;
}

/**
 * A number a person may need in a crisis: a call or text link where the system can open one,
 * and always the number itself with a copy button, so it works with no handler and no network.
 */
export function PhoneNumber({ number, action = 'call', body, label }: PhoneNumberProps) {
  const [copied, setCopied] = useState<boolean | null>(null);
  const href = phoneHref(action, number, body);
  const shown = label ?? number;
  return (
    <Group gap={4} wrap="nowrap" component="span" style={{ display: 'inline-flex' }}>
      {href ? (
        <Anchor href={href} target="_blank" rel="noopener noreferrer" fw={700} underline="always" c="inherit">
          {shown}
        </Anchor>
      ) : (
        <Text span fw={700} style={{ userSelect: 'all' }}>
          {shown}
        </Text>
      )}
      <Tooltip
        label={
          copied === false ? translate('Copy failed; select the number instead.') : copied ? translate('Copied') : translate('Copy number')
        }
      >
        <ActionIcon
          variant="subtle"
          size="sm"
          aria-label={translate('Copy {number}', { number })}
          onClick={async () => setCopied(await copyText(number))}
        >
          <IconCopy size={14} aria-hidden />
        </ActionIcon>
      </Tooltip>
    </Group>
  );
}
