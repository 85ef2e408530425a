import { Badge, Button, Group, Menu, Stack, Text, TextInput, FileButton } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { downloadAuthenticated } from '../../core/lib/download';
import { useDialogs } from '../../core/lib/dialogs';
import type { ChartPanelProps } from '../chart';
import { send, upload, type SignaturePacket, type SignatureRequest, type SignatureTemplate } from './api';
import { ActionError, EmptyLine, PanelCard, usePanelData } from './PanelCard';
import { ALL_CONSENT_KEYS, canVoid, PACKET_PRESETS } from './records.logic';

export const STATUS_COLOR: Record<string, string> = {
  draft: 'gray',
  sent: 'blue',
  viewed: 'indigo',
  signed: 'teal',
  declined: 'orange',
  voided: 'gray',
};
export const STATUS_LABEL: Record<string, string> = {
  draft: phrase('Draft'),
  sent: phrase('Sent'),
  viewed: phrase('Viewed'),
  signed: phrase('Signed'),
  declined: phrase('Declined'),
  voided: phrase('Voided'),
};

/** E-signature requests of this chart: one from a template or a PDF, or a packet of consents. */
export function SignaturesPanel({ patient }: ChartPanelProps) {
  const requests = usePanelData<{ requests: SignatureRequest[] }>(patient.id, 'signatures', `/signatures?patient_id=${patient.id}`);
  const packets = usePanelData<{ packets: SignaturePacket[] }>(patient.id, 'packets', `/signatures/packets?patient_id=${patient.id}`);
  const templates = usePanelData<{ templates: SignatureTemplate[] }>(patient.id, 'signature-templates', '/signatures/templates');
  const { confirm, dialogs } = useDialogs();
  const [title, setTitle] = useState('');
  const [error, setError] = useState<string | null>(null);
  const list = requests.query.data?.requests ?? [];
  const reloadBoth = () => {
    void packets.reload();
    void requests.reload();
  };

  const fromTemplate = async (template: SignatureTemplate) => {
    setError(
      await requests.act(
        () =>
          send(
            'POST',
            '/signatures',
            { patient_id: patient.id, template_key: template.key, title: title.trim() || undefined },
            phrase('Could not request signature.'),
          ),
        phrase('Could not request signature.'),
      ),
    );
    setTitle('');
    reloadBoth();
  };
  const fromPdf = async (file: File | null) => {
    if (!file) return;
    const form = new FormData();
    form.append('patient_id', String(patient.id));
    form.append('doc_kind', 'custom');
    form.append('title', title.trim() || file.name.replace(/\.pdf$/i, ''));
    form.append('pdf', file);
    setError(
      await requests.act(() => upload('/signatures', form, phrase('Could not request signature.')), phrase('Could not request signature.')),
    );
    setTitle('');
  };
  const sendPacket = async (packetTitle: string, keys: string[]) => {
    setError(
      await packets.act(
        () =>
          send(
            'POST',
            '/signatures/packet',
            { patient_id: patient.id, title: packetTitle, template_keys: keys },
            phrase('Could not send intake packet.'),
          ),
        phrase('Could not send intake packet.'),
      ),
    );
    reloadBoth();
  };
  const voidRequest = async (request: SignatureRequest) => {
    if (!(await confirm({ title: translate('Void request'), message: translate('Void this signature request?'), danger: true }))) return;
    setError(
      await requests.act(
        () => send('POST', `/signatures/${request.id}/void`, {}, phrase('Could not update.')),
        phrase('Could not update.'),
      ),
    );
    reloadBoth();
  };
  const download = async (request: SignatureRequest) =>
    setError(
      await downloadAuthenticated(
        `/signatures/${request.id}/download`,
        `${request.status === 'signed' ? 'signed-' : ''}document-${request.id}.pdf`,
        translate('Download failed'),
      ),
    );

  return (
    <PanelCard
      title={translate('Consents & signatures')}
      subtitle={translate('E-signature requests and consent packets sent to the client portal.')}
      count={list.length}
      testId="signatures-panel"
      state={requests.query}
    >
      {dialogs}
      <Group gap="xs" align="flex-end">
        <TextInput
          size="xs"
          label={translate('Title (optional)')}
          value={title}
          onChange={(e) => setTitle(e.currentTarget.value)}
          style={{ flex: 1, minWidth: 160 }}
        />
        <Menu position="bottom-end" withinPortal>
          <Menu.Target>
            <Button size="xs" variant="light">
              {translate('Request signature')}
            </Button>
          </Menu.Target>
          <Menu.Dropdown>
            {(templates.query.data?.templates ?? []).map((template) => (
              <Menu.Item key={template.key} onClick={() => void fromTemplate(template)}>
                {template.title}
                {template.counsel_review_status !== 'approved' && (
                  <Text size="xs" c="orange">
                    {translate('Template pending counsel review')}
                  </Text>
                )}
              </Menu.Item>
            ))}
          </Menu.Dropdown>
        </Menu>
        <FileButton accept="application/pdf,.pdf" onChange={(file) => void fromPdf(file)}>
          {(props) => (
            <Button size="xs" variant="default" {...props}>
              {translate('Upload PDF to sign')}
            </Button>
          )}
        </FileButton>
        <Menu position="bottom-end" withinPortal>
          <Menu.Target>
            <Button size="xs" variant="default">
              {translate('Send packet')}
            </Button>
          </Menu.Target>
          <Menu.Dropdown>
            <Menu.Item onClick={() => void sendPacket(translate('Intake consent packet'), ALL_CONSENT_KEYS)}>
              {translate('Intake consent packet')}
            </Menu.Item>
            {PACKET_PRESETS.map((preset) => (
              <Menu.Item key={preset.label} onClick={() => void sendPacket(translate(preset.label), preset.keys)}>
                {translate(preset.label)}
              </Menu.Item>
            ))}
          </Menu.Dropdown>
        </Menu>
      </Group>
      <ActionError message={error} />
      {list.length === 0 && <EmptyLine>{translate('No signature requests yet.')}</EmptyLine>}
      {(packets.query.data?.packets ?? []).map((packet) => (
        <Stack key={packet.packet_id} gap={6} data-testid="packet-row">
          <Group gap="xs">
            <Text size="sm" fw={600}>
              {packet.packet_title}
            </Text>
            <Badge size="xs" variant="light" color={packet.signed_count === packet.total_count && packet.total_count > 0 ? 'teal' : 'blue'}>
              {translate('{signed} of {total} signed', { signed: packet.signed_count, total: packet.total_count })}
            </Badge>
          </Group>
          <Stack gap={6} pl="sm" style={{ borderLeft: '2px solid var(--mantine-color-gray-3)' }}>
            {list
              .filter((request) => request.packet_id === packet.packet_id)
              .map((request) => (
                <RequestRow key={request.id} request={request} onDownload={download} onVoid={voidRequest} />
              ))}
          </Stack>
        </Stack>
      ))}
      <Stack gap={6}>
        {list
          .filter((request) => request.packet_id === null)
          .map((request) => (
            <RequestRow key={request.id} request={request} onDownload={download} onVoid={voidRequest} />
          ))}
      </Stack>
    </PanelCard>
  );
}

function RequestRow({
  request,
  onDownload,
  onVoid,
}: {
  request: SignatureRequest;
  onDownload: (request: SignatureRequest) => Promise<void>;
  onVoid: (request: SignatureRequest) => Promise<void>;
}) {
  return (
    <Group justify="space-between" wrap="nowrap" data-testid="signature-row">
      <div>
        <Group gap="xs">
          <Text size="sm">{request.title}</Text>
          <Badge size="xs" variant="light" color={STATUS_COLOR[request.status] ?? 'gray'} data-testid="signature-status">
            {translate(STATUS_LABEL[request.status] ?? request.status)}
          </Badge>
        </Group>
        {request.signed_at && (
          <Text size="xs" c="dimmed">
            {translate('Signed {date}', { date: formatInstant(request.signed_at) })}
            {request.signer_name ? ` · ${request.signer_name}` : ''}
          </Text>
        )}
      </div>
      <Group gap={4} wrap="nowrap">
        <Button size="compact-xs" variant="subtle" onClick={() => void onDownload(request)}>
          {translate('PDF')}
        </Button>
        {canVoid(request.status) && (
          <Button size="compact-xs" variant="subtle" color="red" onClick={() => void onVoid(request)}>
            {translate('Void')}
          </Button>
        )}
      </Group>
    </Group>
  );
}

export default SignaturesPanel;
