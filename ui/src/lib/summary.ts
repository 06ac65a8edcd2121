// A production's counts as the done view says them.
import type { Summary } from './types';

function counted(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

// "3 documents · 7 pages produced · 1 redacted (2 pages) · 1 withheld (4 pages) · 2 slip sheets"
export function summaryLine(summary: Summary): string {
  const parts = [`${counted(summary.documents, 'document', 'documents')} · ${counted(summary.pages, 'page', 'pages')} produced`];
  if (summary.redacted_documents > 0) {
    parts.push(`${summary.redacted_documents} redacted (${counted(summary.redacted_pages, 'page', 'pages')})`);
  }
  if (summary.withheld_documents > 0 || summary.withheld_pages > 0) {
    parts.push(
      `${summary.withheld_documents} withheld (${counted(summary.withheld_pages, 'page', 'pages')} not produced)`,
    );
  }
  if (summary.slip_sheets > 0) parts.push(counted(summary.slip_sheets, 'slip sheet', 'slip sheets'));
  return parts.join(' · ');
}

// "AC: 1 document withheld (4 pages) · PII: 3 redactions"
export function codesLine(summary: Summary): string {
  return summary.codes
    .map((c) => {
      const uses: string[] = [];
      if (c.withheld_documents > 0) {
        uses.push(`${counted(c.withheld_documents, 'document', 'documents')} withheld (${counted(c.withheld_pages, 'page', 'pages')})`);
      } else if (c.withheld_pages > 0) {
        uses.push(`${counted(c.withheld_pages, 'page', 'pages')} withheld`);
      }
      if (c.redactions > 0) uses.push(counted(c.redactions, 'redaction', 'redactions'));
      return `${c.code}: ${uses.join(', ')}`;
    })
    .join(' · ');
}
