/**
 * Identifiers known only by the label in front of them. Record systems, payers and employers all
 * invent their own number shapes ("W8812-331/B", "44 1920 77"), so after a label any token that
 * carries a digit is taken, whatever its shape; the shape rules before this one keep their more
 * precise placeholders.
 */

/** Labels whose number belongs to a payer; every other label names a record of the person. */
const PAYER = /^(?:member|subscriber|policy|account|acct|claim|group|insurance|medicaid|medicare|plan)/i;

// Labels that name an identifier on their own ("policy 8812", "Medicaid 44-19").
const STRONG = 'policy|account|acct|claim|subscriber|insurance|medicaid|medicare|beneficiary|enrollee|mrn';
// Words that are identifier labels only with the kind of number or a colon after them ("Patient ID",
// "case #", "Client: "): bare, they start ordinary sentences ("client 34 y/o", "group 3 times").
const WEAK = 'patient|pt|client|member|record|chart|case|group|plan';
const KIND = '(?:id|identifier|no|nbr|num|number|#)\\.?';
const WORD_LABEL = `(?:(?:${STRONG})\\.?(?:\\s*${KIND})?|(?:${WEAK})\\.?(?:\\s*${KIND}|(?=\\s*[:#=])))`;

// A bare "#", "No." or "number" also labels an identifier, except after words that count things
// ("session #4", "week number 3", "item No. 9"), which are clinical, not identifying.
const COUNTING =
  'session|visit|appointment|appt|week|day|month|year|item|question|step|page|dose|trial|cycle|module|lesson|grade|level|stage|round|part|phase|exercise|worksheet|homework|score';
const BARE_LABEL = `(?<!\\b(?:${COUNTING})\\s*)(?:#|\\bno\\.|\\bnum\\.|\\bnumber\\b)`;

// Everything that may stand between the label and the number: spaces, then ":", "#", "=" or "-".
const SEP = '\\s*(?:[:#=-]\\s*)?';
// The identifier: a token with a digit in it, perhaps after a short prefix of capitals ("RX 5521"),
// and any further such tokens after single spaces ("44 1920 77"). Trailing sentence punctuation is
// left outside.
const TOKEN = '(?=[\\w./*+-]*\\d)[A-Za-z0-9][\\w/*+-]*(?:\\.[\\w/*+-]+)*';
// The rest of an identifier cut by "/", "." or "*" ("CLM-2025/00431", "HA-77.2"); a full stop ending a sentence is not.
export const TOKEN_TAIL = '(?:[./*+][\\w-]+)*';
export const MORE_TOKENS = '(?:[ \\t](?=[A-Za-z0-9-]*\\d)[A-Za-z0-9][\\w-]*\\b)*';
const VALUE = `(?:[A-Z]{1,4}[ \\t](?=\\d))?${TOKEN}${MORE_TOKENS}`;

export const LABELLED_IDENTIFIER = new RegExp(`(?:\\b${WORD_LABEL}|${BARE_LABEL})(?![A-Za-z])${SEP}(${VALUE})`, 'gi');

// "ID" alone is also a word (the psychodynamic id), so bare it counts only in capitals or before a colon.
export const LABELLED_BY_ID = new RegExp(`(?:\\b(?:ID|Id)\\b\\.?${SEP}|\\bid\\s*[:#=]\\s*)(${VALUE})`, 'g');

/** Keeps the label, replaces the number with the placeholder its label calls for. */
export function replaceLabelled(match: string, value: string): string {
  const label = match.slice(0, match.length - value.length);
  return `${label}${PAYER.test(label.trim()) ? '[ACCOUNT-NUMBER]' : '[MRN]'}`;
}
