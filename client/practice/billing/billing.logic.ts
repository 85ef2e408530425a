import { phrase, translate } from '../../core/i18n';
import { applyDiscount, cardFeeGrossUp, parseDollars, sumLines } from '../../core/lib/money';
import type { ConnectStatus, Invoice, InvoiceStatus } from './types';

/** What the platform still asks for, in words a clinician acts on. */
const REQUIREMENTS: Record<string, string> = {
  external_account: phrase('Add a bank account for payouts'),
  'tos_acceptance.date': phrase('Accept the Stripe terms of service'),
  'business_profile.url': phrase('Add your business website'),
  'business_profile.mcc': phrase('Choose your business category'),
  'business_profile.product_description': phrase('Describe your services'),
  'individual.verification.document': phrase('Upload a photo of your ID'),
  'individual.verification.additional_document': phrase('Upload an additional ID document'),
  'individual.id_number': phrase('Provide your SSN'),
  'individual.ssn_last_4': phrase('Provide the last 4 of your SSN'),
  'individual.dob.day': phrase('Provide your date of birth'),
  'individual.first_name': phrase('Provide your first name'),
  'individual.last_name': phrase('Provide your last name'),
  'individual.address.line1': phrase('Provide your address'),
  'individual.phone': phrase('Provide your phone number'),
  'individual.email': phrase('Provide your email'),
};

export function requirementText(key: string): string {
  const known = REQUIREMENTS[key];
  return known ? translate(known) : key.replace(/[._]/g, ' ');
}

export type ConnectBadge = 'ready' | 'verifying' | 'setup';

export function connectBadge(connect: ConnectStatus | undefined): ConnectBadge {
  if (connect?.charges_enabled) return 'ready';
  if (connect?.account_id && connect.details_submitted) return 'verifying';
  return 'setup';
}

export const STATUS_LABELS: Record<InvoiceStatus, string> = {
  draft: phrase('Needs review'),
  open: phrase('Open'),
  paid: phrase('Paid'),
  failed: phrase('Failed'),
  void: phrase('Void'),
  refunded: phrase('Refunded'),
};

export const METHOD_LABELS: Record<string, string> = {
  card: phrase('Card'),
  ach: phrase('Bank (ACH)'),
  cash: phrase('Cash'),
  check: phrase('Check'),
  zelle: phrase('Zelle'),
  venmo: phrase('Venmo'),
  bank_transfer: phrase('Bank transfer'),
  other: phrase('Other'),
};
export const OFF_PLATFORM = ['cash', 'check', 'zelle', 'venmo', 'bank_transfer', 'other'];

export type InvoiceButton = 'approve' | 'pay_link' | 'mark_paid' | 'void' | 'refund' | 'dispute';

/** The buttons a request offers, by status. */
export function invoiceButtons(status: InvoiceStatus): InvoiceButton[] {
  switch (status) {
    case 'draft':
      return ['approve', 'mark_paid', 'void'];
    case 'open':
    case 'failed':
      return ['pay_link', 'mark_paid', 'void'];
    case 'paid':
      return ['refund', 'dispute'];
    case 'refunded':
      return ['dispute'];
    default:
      return [];
  }
}

export interface LineDraft {
  description: string;
  cpt_code: string;
  units: string;
  rate: string;
}

export interface FormPreview {
  /** The amount before any discount, in cents; null when nothing readable was typed. */
  subtotal: number | null;
  fromLines: boolean;
  /** A typed amount that the lines replace (shown as ignored, never dropped without a word). */
  ignoredTyped: number | null;
  owed: number | null;
  gross: number | null;
  surcharge: number | null;
  /** Fields that hold something that is not an amount. */
  invalid: ('amount' | 'discount' | 'lines')[];
}

/** The form's live preview, computed with the same cents rules the service applies. */
export function previewForm(input: { amount: string; discount: string; coversFee: boolean; lines: LineDraft[] }): FormPreview {
  const invalid: FormPreview['invalid'] = [];
  const typed = input.amount.trim() === '' ? null : parseDollars(input.amount);
  if (input.amount.trim() !== '' && typed === null) invalid.push('amount');
  const discount = input.discount.trim() === '' ? 0 : parseDollars(input.discount);
  if (discount === null) invalid.push('discount');
  const lines = input.lines
    .map((line) => ({ units: Number.parseInt(line.units, 10) || 1, unitCents: line.rate.trim() === '' ? 0 : parseDollars(line.rate) }))
    .filter((line) => line.unitCents !== 0);
  if (lines.some((line) => line.unitCents === null)) invalid.push('lines');
  const priced = lines.filter((line): line is { units: number; unitCents: number } => line.unitCents !== null && line.unitCents > 0);
  const fromLines = priced.length > 0;
  const subtotal = fromLines ? sumLines(priced) : typed;
  const owed = subtotal === null ? null : applyDiscount(subtotal, discount ?? 0);
  const fee = owed !== null && owed > 0 && input.coversFee ? cardFeeGrossUp(owed) : null;
  return {
    subtotal,
    fromLines,
    ignoredTyped: fromLines && typed !== null && typed !== subtotal ? typed : null,
    owed,
    gross: fee?.grossCents ?? null,
    surcharge: fee?.surchargeCents ?? null,
    invalid,
  };
}

/** The invoice filter's choice, from a link's "status" query. */
export function statusFilterOf(value: string | null): InvoiceStatus | '' {
  return value && value in STATUS_LABELS ? (value as InvoiceStatus) : '';
}

export function filterInvoices(invoices: readonly Invoice[], status: InvoiceStatus | '', clientId: number | null): Invoice[] {
  return invoices
    .filter((invoice) => (!status || invoice.status === status) && (clientId === null || invoice.patient_id === clientId))
    .slice(0, 30);
}

/** Missing identity fields by the labels the form shows. */
export const IDENTITY_LABELS: Record<string, string> = {
  practice_name: phrase('Practice / legal name'),
  license_number: phrase('License number'),
  license_expiration: phrase('License expiration'),
  npi: phrase('NPI'),
  tax_id: phrase('Tax ID / EIN'),
  provider_phone: phrase('Billing phone'),
  practice_address: phrase('Practice address'),
  default_cpt_code: phrase('Default CPT code'),
};
