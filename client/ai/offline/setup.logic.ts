/** What the local server says about its model setup, read field by field so odd values cannot break the card. */
export interface ModelOffer {
  key: string;
  name: string;
  tagline: string;
  size_bytes?: number;
  min_ram_gb?: number;
}

export interface SidecarStatus {
  ready: boolean;
  requires_selection: boolean;
  reason: string;
  downloading: boolean;
  progress: number;
  selected_model: string;
  models: ModelOffer[];
}

const str = (value: unknown): string => (typeof value === 'string' ? value : '');
const num = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);

export function readStatus(fields: Record<string, unknown>): SidecarStatus {
  const models = Array.isArray(fields.models) ? fields.models : [];
  return {
    ready: fields.ready === true,
    requires_selection: fields.requires_selection === true,
    reason: str(fields.reason),
    downloading: fields.downloading === true,
    progress: num(fields.progress) ?? 0,
    selected_model: str(fields.selected_model),
    models: models
      .filter(
        (offer): offer is Record<string, unknown> =>
          offer !== null && typeof offer === 'object' && str((offer as Record<string, unknown>).key) !== '',
      )
      .map((offer) => ({
        key: str(offer.key),
        name: str(offer.name) || str(offer.key),
        tagline: str(offer.tagline),
        size_bytes: num(offer.size_bytes),
        min_ram_gb: num(offer.min_ram_gb),
      })),
  };
}

const GIB = 1024 ** 3;

/** "13 GB", "4.5 GB", or nothing when the size is unknown. */
export function sizeText(bytes: number | undefined): string {
  if (bytes === undefined || !Number.isFinite(bytes) || bytes <= 0) return '';
  const gb = bytes / GIB;
  return (gb >= 10 ? Math.round(gb).toString() : gb.toFixed(1)) + ' GB';
}

/** The size, then the memory the offer needs: "4.5 GB / 8+ GB RAM". */
export function sizeLine(offer: ModelOffer): string {
  const parts = [sizeText(offer.size_bytes)];
  if (offer.min_ram_gb !== undefined) parts.push(`${offer.min_ram_gb}+ GB RAM`);
  return parts.filter((part) => part !== '').join(' / ');
}

export function progressPercent(progress: number): number {
  if (!Number.isFinite(progress)) return 0;
  return Math.min(100, Math.max(0, Math.round(progress * 100)));
}

// Browsers that report memory at all round it and stop at 8 GB, so only a figure under that
// cap says anything, and then only that the machine has less than it reports times two.
const DEVICE_MEMORY_CAP = 8;

/**
 * Whether the web view can tell this machine is short of the offer's memory. WebKit reports
 * nothing, so inside the desktop window this usually stays silent rather than guess.
 */
export function memoryShort(minRamGb: number | undefined, deviceMemoryGb: number | undefined): boolean {
  if (minRamGb === undefined || deviceMemoryGb === undefined || !Number.isFinite(deviceMemoryGb) || deviceMemoryGb <= 0) return false;
  if (deviceMemoryGb >= DEVICE_MEMORY_CAP) return false;
  return deviceMemoryGb * 2 <= minRamGb;
}

export type SetupView =
  | { kind: 'hidden' }
  | { kind: 'choose'; offers: ModelOffer[] }
  | { kind: 'progress'; loading: boolean; percent: number; model: ModelOffer }
  | { kind: 'paused'; retryKey: string }
  | { kind: 'intro' };

/** Which part of the setup card a status calls for. */
export function setupView(status: SidecarStatus): SetupView {
  if (status.ready) return { kind: 'hidden' };
  const needsChoice = status.requires_selection || status.reason === 'needs_selection' || status.selected_model === '';
  if (needsChoice && status.models.length > 0) return { kind: 'choose', offers: status.models };
  const selected = status.models.find((offer) => offer.key === status.selected_model);
  if (selected && (status.downloading || status.reason === 'loading' || status.reason === 'selected')) {
    return { kind: 'progress', loading: status.reason === 'loading', percent: progressPercent(status.progress), model: selected };
  }
  if (status.reason.startsWith('error:')) return { kind: 'paused', retryKey: status.selected_model };
  return { kind: 'intro' };
}
