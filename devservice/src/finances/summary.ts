import type { Db } from '../db.js';
import { badRequest, dateField, type Fields, integerField, notFound, text } from '../http.js';
import {
  addDays,
  clinicianToday,
  clinicianZone,
  daysBetween,
  dayOf,
  monthEnd,
  monthStart,
} from '../shared/clinicianDay.js';
import { csvRows } from '../shared/csv.js';
import { parseDollars, centsToDollarText } from '../shared/money.js';

export const CATEGORIES = [
  'rent',
  'software',
  'supervision',
  'licensing',
  'insurance',
  'marketing',
  'education',
  'office',
  'travel',
  'taxes',
  'other',
];

/** Words that name a category, for a description typed without one. */
const KEYWORDS: [RegExp, string][] = [
  [/rent|office space|sublease/i, 'rent'],
  [/software|subscription|ehr|zoom|app\b/i, 'software'],
  [/supervis|consult/i, 'supervision'],
  [/licen[cs]e|board|renewal/i, 'licensing'],
  [/insurance|malpractice|liability/i, 'insurance'],
  [/ads?\b|marketing|website|directory/i, 'marketing'],
  [/\bce\b|course|training|workshop|conference/i, 'education'],
  [/paper|printer|supplies|toner/i, 'office'],
  [/mileage|parking|travel|uber|flight/i, 'travel'],
  [/irs|estimated tax|tax payment/i, 'taxes'],
];

export function categorize(description: string): string {
  return KEYWORDS.find(([pattern]) => pattern.test(description))?.[1] ?? 'other';
}

function settingsOf(db: Db, therapistId: number) {
  db.prepare('INSERT OR IGNORE INTO finance_settings (therapist_id) VALUES (?)').run(therapistId);
  return db
    .prepare('SELECT monthly_goal_cents, setaside_pct FROM finance_settings WHERE therapist_id = ?')
    .get(therapistId) as {
    monthly_goal_cents: number;
    setaside_pct: number;
  };
}

export function saveGoal(db: Db, therapistId: number, body: Fields): void {
  const value = body.monthly_goal_dollars;
  const cents = value === null || value === undefined || value === '' || value === 0 ? 0 : parseDollars(value);
  if (cents === null) throw badRequest('The goal must be a dollar amount.');
  settingsOf(db, therapistId);
  db.prepare('UPDATE finance_settings SET monthly_goal_cents = ? WHERE therapist_id = ?').run(cents, therapistId);
}

export function saveTax(db: Db, therapistId: number, body: Fields): void {
  const pct = integerField(body, 'setaside_pct', 0, 60) ?? 0;
  settingsOf(db, therapistId);
  db.prepare('UPDATE finance_settings SET setaside_pct = ? WHERE therapist_id = ?').run(pct, therapistId);
}

interface Paid {
  amount_cents: number;
  surcharge_cents: number;
  payment_method: string | null;
  paid_day: string;
  patient_id: number | null;
}

/** Card payments lose the processor's fee on the way; the surcharge covered it when the client paid it. */
function takeHome(p: Paid): number {
  if (p.payment_method !== 'card') return p.amount_cents;
  const fee = Math.round(((p.amount_cents + p.surcharge_cents) * 29) / 1000) + 30;
  return p.amount_cents + p.surcharge_cents - fee;
}

const QUARTER_DUES = ['04-15', '06-15', '09-15', '01-15'];

/** Every figure of the finances page, on the clinician's calendar. */
export function financeSummary(
  db: Db,
  therapistId: number,
  range: { start: string | null; end: string | null } = { start: null, end: null },
): Fields {
  const today = clinicianToday(db, therapistId);
  const zone = clinicianZone(db, therapistId);
  const month = monthStart(today);
  const year = `${today.substring(0, 4)}-01-01`;
  const paid = (
    db
      .prepare(
        `SELECT amount_cents, surcharge_cents, payment_method, paid_at, service_date, patient_id FROM invoices WHERE therapist_id = ? AND status = 'paid'`,
      )
      .all(therapistId) as (Omit<Paid, 'paid_day'> & { paid_at: string | null; service_date: string })[]
  ).map((p) => ({ ...p, paid_day: p.paid_at ? dayOf(p.paid_at, zone) : p.service_date }));
  const sum = (rows: Paid[], pick: (p: Paid) => number = (p) => p.amount_cents) =>
    rows.reduce((a, p) => a + pick(p), 0);
  const inMonth = paid.filter((p) => p.paid_day >= month && p.paid_day <= today);
  const inYear = paid.filter((p) => p.paid_day >= year && p.paid_day <= today);
  const open = db
    .prepare(
      `SELECT amount_cents, due_date, status FROM invoices WHERE therapist_id = ? AND status IN ('open', 'failed')`,
    )
    .all(therapistId) as { amount_cents: number; due_date: string; status: string }[];
  const pastDue = open.filter((i) => i.status === 'open' && i.due_date < today);
  const expenseSum = (from: string, to: string) =>
    db
      .prepare(
        'SELECT COALESCE(SUM(amount_cents), 0) FROM finance_expenses WHERE therapist_id = ? AND expense_date BETWEEN ? AND ?',
      )
      .pluck()
      .get(therapistId, from, to) as number;
  const expenses = { month_cents: expenseSum(month, today), year_cents: expenseSum(year, today) };
  const settings = settingsOf(db, therapistId);
  const collectedMonth = sum(inMonth);
  const dayOfMonth = Number(today.substring(8, 10));
  const daysInMonth = Number(monthEnd(today).substring(8, 10));
  const yearNet = sum(inYear) - expenses.year_cents;
  const nextDue = QUARTER_DUES.map((md, i) =>
    i === 3 ? `${Number(today.substring(0, 4)) + 1}-${md}` : `${today.substring(0, 4)}-${md}`,
  ).find((d) => d >= today);
  const byMethod: Record<string, number> = {};
  for (const p of inYear)
    byMethod[p.payment_method ?? 'other'] = (byMethod[p.payment_method ?? 'other'] ?? 0) + p.amount_cents;
  const aging = {
    current_cents: 0,
    days_1_30_cents: 0,
    days_31_60_cents: 0,
    days_61_90_cents: 0,
    days_90_plus_cents: 0,
    total_cents: 0,
  };
  for (const invoice of open) {
    const late = daysBetween(invoice.due_date, today);
    const key =
      late <= 0
        ? 'current_cents'
        : late <= 30
          ? 'days_1_30_cents'
          : late <= 60
            ? 'days_31_60_cents'
            : late <= 90
              ? 'days_61_90_cents'
              : 'days_90_plus_cents';
    aging[key] += invoice.amount_cents;
    aging.total_cents += invoice.amount_cents;
  }
  const months = [month];
  while (months.length < 12) months.unshift(monthStart(addDays(months[0]!, -1)));
  const summary: Fields = {
    collected: { month_cents: collectedMonth, year_cents: sum(inYear), all_time_cents: sum(paid) },
    take_home: { month_cents: sum(inMonth, takeHome), year_cents: sum(inYear, takeHome) },
    outstanding_cents: open.reduce((a, i) => a + i.amount_cents, 0),
    outstanding_count: open.length,
    past_due_cents: pastDue.reduce((a, i) => a + i.amount_cents, 0),
    past_due_count: pastDue.length,
    expenses,
    net: { month_cents: collectedMonth - expenses.month_cents, year_cents: yearNet },
    by_method: byMethod,
    goal: {
      monthly_goal_cents: settings.monthly_goal_cents,
      monthly_goal_dollars: settings.monthly_goal_cents / 100,
      progress_pct: settings.monthly_goal_cents
        ? Math.round((collectedMonth / settings.monthly_goal_cents) * 100)
        : null,
    },
    projection: {
      month_run_rate_cents: dayOfMonth ? Math.round((collectedMonth / dayOfMonth) * daysInMonth) : 0,
      day_of_month: dayOfMonth,
      days_in_month: daysInMonth,
    },
    tax: {
      setaside_pct: settings.setaside_pct,
      year_net_cents: yearNet,
      year_setaside_cents: Math.max(0, Math.round((yearNet * settings.setaside_pct) / 100)),
      next_due_date: nextDue ?? null,
    },
    trend: months.map((start) => ({
      month: start.substring(0, 7),
      cents: sum(paid.filter((p) => p.paid_day >= start && p.paid_day <= monthEnd(start))),
    })),
    ar_aging: aging,
    paid_count: paid.length,
    avg_paid_cents: paid.length ? Math.round(sum(paid) / paid.length) : 0,
    today,
  };
  if (range.start || range.end) {
    const from = range.start ?? '0000-01-01';
    const to = range.end ?? today;
    const inRange = paid.filter((p) => p.paid_day >= from && p.paid_day <= to);
    const spent = expenseSum(from, to);
    summary.range = {
      collected_cents: sum(inRange),
      expenses_cents: spent,
      net_cents: sum(inRange) - spent,
      paid_count: inRange.length,
    };
  }
  return summary;
}

export function listExpenses(db: Db, therapistId: number): Fields[] {
  return db
    .prepare(
      'SELECT id, amount_cents, category, description, expense_date FROM finance_expenses WHERE therapist_id = ? ORDER BY expense_date DESC, id DESC LIMIT 200',
    )
    .all(therapistId) as Fields[];
}

export function addExpense(db: Db, therapistId: number, body: Fields): Fields[] {
  const cents = parseDollars(body.amount_dollars);
  if (cents === null || cents <= 0) throw badRequest('Enter the amount in dollars, like 45 or 45.00.');
  const description = text(body, 'description', { max: 200 });
  if (!description) throw badRequest('Describe the expense.');
  const category = text(body, 'category', { max: 20 }) || categorize(description);
  if (!CATEGORIES.includes(category)) throw badRequest('Choose one of the expense categories.');
  db.prepare(
    'INSERT INTO finance_expenses (therapist_id, amount_cents, category, description, expense_date, created_at) VALUES (?, ?, ?, ?, ?, ?)',
  ).run(
    therapistId,
    cents,
    category,
    description,
    dateField(body, 'expense_date') ?? clinicianToday(db, therapistId),
    new Date().toISOString(),
  );
  return listExpenses(db, therapistId);
}

export function removeExpense(db: Db, therapistId: number, id: number): Fields[] {
  if (db.prepare('DELETE FROM finance_expenses WHERE id = ? AND therapist_id = ?').run(id, therapistId).changes === 0)
    throw notFound('Expense not found.');
  return listExpenses(db, therapistId);
}

/** Payments and expenses in a range, one row each, through the formula-safe cell writer. */
export function financeCsv(db: Db, therapistId: number, start: string, end: string): string {
  const zone = clinicianZone(db, therapistId);
  const payments = db
    .prepare(
      `SELECT i.invoice_number, i.amount_cents, i.payment_method, i.paid_at, i.service_date, i.generic_description, i.patient_id
         FROM invoices i WHERE i.therapist_id = ? AND i.status = 'paid'`,
    )
    .all(therapistId) as {
    invoice_number: string;
    amount_cents: number;
    payment_method: string | null;
    paid_at: string | null;
    service_date: string;
    generic_description: string;
  }[];
  const rows: unknown[][] = [['date', 'type', 'reference', 'description', 'category_or_method', 'amount']];
  for (const p of payments) {
    const day = p.paid_at ? dayOf(p.paid_at, zone) : p.service_date;
    if (day >= start && day <= end)
      rows.push([
        day,
        'income',
        p.invoice_number,
        p.generic_description,
        p.payment_method ?? '',
        centsToDollarText(p.amount_cents),
      ]);
  }
  for (const e of listExpenses(db, therapistId) as {
    expense_date: string;
    description: string;
    category: string;
    amount_cents: number;
    id: number;
  }[]) {
    if (e.expense_date >= start && e.expense_date <= end)
      rows.push([
        e.expense_date,
        'expense',
        `EXP-${e.id}`,
        e.description,
        e.category,
        centsToDollarText(-e.amount_cents),
      ]);
  }
  return csvRows([rows[0]!, ...rows.slice(1).sort((a, b) => String(a[0]).localeCompare(String(b[0])))]);
}
