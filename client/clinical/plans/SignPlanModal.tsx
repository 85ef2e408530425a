import { Button, Modal, Stack, Text, TextInput } from '@mantine/core';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { DialogFooter } from '../../core/ui/DialogFooter';
import { type DrawnSignature, SignaturePad } from '../../core/ui/SignaturePad';
import { signPlan } from './api';

/** Signing binds the drawn signature to the plan as it reads now; afterwards it can only be unlocked into a new version. */
export function SignPlanModal({
  planId,
  opened,
  onClose,
  onSigned,
}: {
  planId: number;
  opened: boolean;
  onClose(): void;
  onSigned(): void;
}) {
  const { therapist } = useAuth();
  const [name, setName] = useState(() => therapist?.full_name ?? '');
  const [signature, setSignature] = useState<DrawnSignature | null>(null);
  const sign = useMutation({
    mutationFn: () => signPlan(planId, name.trim(), signature?.pngDataUrl ?? ''),
    onSuccess: () => {
      setSignature(null);
      onSigned();
    },
  });
  return (
    <Modal opened={opened} onClose={onClose} title={translate('Sign & lock')} size="lg">
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          {translate('Signing locks this plan. To change it later, unlock it: a new version opens and the signed one stays on record.')}
        </Text>
        <TextInput label={translate('Signed by')} value={name} onChange={(e) => setName(e.currentTarget.value)} required />
        <SignaturePad onChange={setSignature} />
        <DialogFooter error={sign.error?.message} onCancel={onClose}>
          <Button disabled={!signature || !name.trim()} loading={sign.isPending} onClick={() => sign.mutate()}>
            {translate('Sign & lock')}
          </Button>
        </DialogFooter>
      </Stack>
    </Modal>
  );
}
