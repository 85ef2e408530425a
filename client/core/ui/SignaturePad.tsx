import { Box, Button, Group, Stack, Text } from '@mantine/core';
import SignaturePadEngine from 'signature_pad';
import { useEffect, useRef, useState } from 'react';
import { phrase, translate } from '../i18n';

/** What a drawn signature hands back: the strokes as a PNG, ready for the service to keep. */
export interface DrawnSignature {
  /** `data:image/png;base64,…`: the service stores the image with the signer, time and digest. */
  pngDataUrl: string;
}

/**
 * A box to sign in with a finger, pen or mouse. The pad keeps its strokes through a resize (a phone
 * turned sideways) by redrawing them at the new scale, so a half-drawn signature is never lost.
 */
export function SignaturePad({
  onChange,
  label = phrase('Sign here'),
  height = 160,
}: {
  /** Called with the signature after each stroke, or null once cleared. */
  onChange: (signature: DrawnSignature | null) => void;
  /** English text above the box (marked with `phrase`). */
  label?: string;
  height?: number;
}) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const padRef = useRef<SignaturePadEngine | null>(null);
  const changeRef = useRef(onChange);
  changeRef.current = onChange;
  const [empty, setEmpty] = useState(true);

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    // jsdom has no 2D context; the pad stays inert there rather than throwing.
    if (!canvas.getContext('2d')) return;
    const pad = new SignaturePadEngine(canvas, { penColor: '#1a1b1e' });
    padRef.current = pad;
    const fit = () => {
      const ratio = Math.max(window.devicePixelRatio || 1, 1);
      const strokes = pad.toData();
      canvas.width = canvas.offsetWidth * ratio;
      canvas.height = canvas.offsetHeight * ratio;
      canvas.getContext('2d')?.scale(ratio, ratio);
      pad.clear();
      pad.fromData(strokes);
    };
    const ended = () => {
      setEmpty(pad.isEmpty());
      changeRef.current(pad.isEmpty() ? null : { pngDataUrl: pad.toDataURL('image/png') });
    };
    fit();
    pad.addEventListener('endStroke', ended);
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(fit);
    observer?.observe(canvas);
    return () => {
      observer?.disconnect();
      pad.removeEventListener('endStroke', ended);
      pad.off();
      padRef.current = null;
    };
  }, []);

  const clear = () => {
    padRef.current?.clear();
    setEmpty(true);
    changeRef.current(null);
  };

  return (
    <Stack gap={4}>
      <Text size="sm" fw={500}>
        {translate(label)}
      </Text>
      <Box style={{ border: '1px solid var(--mantine-color-gray-4)', borderRadius: 'var(--mantine-radius-sm)', background: 'white' }}>
        <canvas
          ref={canvasRef}
          aria-label={translate(label)}
          data-testid="signature-pad"
          style={{ width: '100%', height, display: 'block', touchAction: 'none' }}
        />
      </Box>
      <Group justify="space-between">
        <Text size="xs" c="dimmed">
          {translate(empty ? 'Draw your signature in the box.' : 'Signed.')}
        </Text>
        <Button size="xs" variant="subtle" onClick={clear} disabled={empty}>
          {translate('Clear')}
        </Button>
      </Group>
    </Stack>
  );
}
