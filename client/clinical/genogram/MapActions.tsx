import { Button, Group, Menu, Tooltip } from '@mantine/core';
import { IconDeviceFloppy, IconDownload } from '@tabler/icons-react';
import { translate } from '../../core/i18n';

export type ExportFormat = 'svg' | 'png' | 'pdf';

/** The family map's and the ecomap's export menu and save button, alike on both pages. */
export function MapActions({
  exporting,
  onExport,
  readOnly,
  standalone,
  saving,
  onSave,
  saveLabel,
}: {
  exporting: boolean;
  onExport: (format: ExportFormat) => void;
  readOnly: boolean;
  standalone: boolean;
  saving: boolean;
  onSave: () => void;
  saveLabel: string;
}) {
  return (
    <Group gap="xs">
      <Menu>
        <Menu.Target>
          <Button variant="default" leftSection={<IconDownload size={16} />} loading={exporting}>
            {translate('Export')}
          </Button>
        </Menu.Target>
        <Menu.Dropdown>
          <Menu.Item onClick={() => onExport('svg')}>{translate('SVG')}</Menu.Item>
          <Menu.Item onClick={() => onExport('png')}>{translate('PNG')}</Menu.Item>
          <Menu.Item onClick={() => onExport('pdf')}>{translate('PDF')}</Menu.Item>
        </Menu.Dropdown>
      </Menu>
      {!readOnly && (
        <Tooltip
          label={
            standalone
              ? translate('Choose a client from Apps to save into a chart.')
              : translate('Save the map and create a version snapshot.')
          }
        >
          <Button leftSection={<IconDeviceFloppy size={16} />} disabled={standalone} loading={saving} onClick={onSave}>
            {translate(saveLabel)}
          </Button>
        </Tooltip>
      )}
    </Group>
  );
}
