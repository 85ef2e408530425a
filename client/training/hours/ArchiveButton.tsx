import { Button } from '@mantine/core';
import { translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { useDialogs } from '../../core/lib/dialogs';

/**
 * "Archive" on a settings row (a category or a site): asks first, naming the row, since the row
 * leaves the form and pickers at once; its entries stay in the log either way.
 */
export function ArchiveButton({
  name,
  archive,
  failure,
  onArchived,
  onError,
}: {
  name: string;
  archive(): Promise<unknown>;
  /** The sentence when the service refuses without its own (already translated). */
  failure: string;
  onArchived(): void;
  onError(text: string): void;
}) {
  const { confirm, dialogs } = useDialogs();
  const run = async () => {
    const ok = await confirm({
      title: translate('Archive'),
      message: translate('Archive "{name}"? Existing entries are kept.', { name: isolate(name) }),
      confirmLabel: translate('Archive'),
      danger: true,
    });
    if (!ok) return;
    try {
      await archive();
      onArchived();
    } catch (refused) {
      onError(refused instanceof Error && refused.message ? refused.message : failure);
    }
  };
  return (
    <>
      <Button variant="subtle" color="red" onClick={() => void run()}>
        {translate('Archive')}
      </Button>
      {dialogs}
    </>
  );
}
