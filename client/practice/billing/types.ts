export type InvoiceStatus = 'draft' | 'open' | 'paid' | 'failed' | 'void' | 'refunded';

export interface InvoiceLine {
  description: string;
  cpt_code: string | null;
  units: number;
  unit_cents: number;
}

export interface Invoice {
  id: number;
  invoice_number: string;
  patient_id: number | null;
  display_name: string;
  client_id: string | null;
  status: InvoiceStatus;
  amount_cents: number;
  subtotal_cents: number;
  discount_cents: number;
  surcharge_cents: number;
  total_charge_cents: number;
  ignored_amount_cents: number | null;
  service_date: string;
  due_date: string;
  cpt_code: string | null;
  generic_description: string;
  payment_method: string | null;
  past_due: boolean;
  kind: string;
  line_items: InvoiceLine[];
}

export interface InvoiceList {
  invoices: Invoice[];
  outstanding_cents: number;
  past_due_cents: number;
  past_due_count: number;
  /** The clinician's today, as the service decided it. */
  today: string;
}

export interface BillingSettings {
  default_rate_cents: number | null;
  no_show_fee_cents: number | null;
  cancellation_notice_hours: number;
  card_on_file_enabled: boolean;
  autopay_enabled: boolean;
  default_cpt_code: string;
}

export interface ProviderIdentity {
  practice_name: string;
  license_number: string;
  license_expiration: string;
  npi: string;
  tax_id: string;
  provider_phone: string;
  practice_address: string;
  default_cpt_code: string;
  complete: boolean;
  missing_fields: string[];
}

export interface ConnectStatus {
  status: string;
  account_id: string | null;
  details_submitted: boolean;
  charges_enabled: boolean;
  payouts_enabled: boolean;
  requirements?: { currently_due: string[]; pending_verification: string[] };
}

export interface BillingStatus {
  eligibility: { eligible: boolean; reason: string | null };
  connect: ConnectStatus;
  settings: BillingSettings;
  provider_identity: ProviderIdentity;
}

export interface ServiceRate {
  id: number;
  name: string;
  rate_cents: number;
  cpt_code: string | null;
}

export interface Superbill {
  id: number;
  superbill_number: string;
  client_name: string;
  start_date: string;
  end_date: string;
  invoice_count: number;
  total_paid_cents: number;
  diagnosis_codes: string[];
}

export interface GoodFaithEstimate {
  id: number;
  gfe_number: string;
  client_name: string;
  issue_date: string;
  estimated_sessions: number;
  total_estimate_cents: number;
  valid_until: string;
}

export interface PaymentPlan {
  id: number;
  patient_id: number;
  client_name: string;
  total_cents: number;
  paid_cents: number;
  installment_count: number;
  paid_count: number;
  cadence: 'weekly' | 'biweekly' | 'monthly';
  description: string | null;
  status: string;
}

export interface PayoutWatchdog {
  balance: { available_cents: number; pending_cents: number };
  next_payout: { amount_cents: number; arrival_date: string | null } | null;
  last_payout: { amount_cents: number; arrival_date: string } | null;
  explanation: string;
  requirements: { currently_due: string[]; pending_verification: string[] };
  live_error: string | null;
}

export interface ClientOption {
  id: number;
  name: string;
}
