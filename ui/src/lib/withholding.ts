// Families and the privilege log's details as the file list keeps them.
// A family (an e-mail and its attachments) is the documents sharing one id,
// standing one after another with the parent first; the production refuses
// a family broken by another document, so every change here keeps them
// together.
import type { LogDetails } from './types';

export interface FamilyMember {
  family: string;
  readonly name: string;
}

// The log details the user filled in, trimmed; nothing when none is.
export function filledLog(log: LogDetails): LogDetails | undefined {
  const out: LogDetails = {};
  for (const key of ['date', 'author', 'recipients', 'type', 'description'] as const) {
    const value = log[key]?.trim();
    if (value) out[key] = value;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function freshFamily(list: readonly FamilyMember[]): string {
  const taken = new Set(list.map((d) => d.family));
  let n = 1;
  while (taken.has(`F${n}`)) n += 1;
  return `F${n}`;
}

// Whether the document is an attachment: the one above it shares its family.
export function isAttachment(list: readonly FamilyMember[], index: number): boolean {
  const doc = list[index];
  return index > 0 && doc !== undefined && doc.family !== '' && list[index - 1].family === doc.family;
}

// The family's parent: its first member.
export function parentOf(list: readonly FamilyMember[], index: number): FamilyMember | undefined {
  if (!isAttachment(list, index)) return undefined;
  let first = index;
  while (isAttachment(list, first)) first -= 1;
  return list[first];
}

// The attachments that follow the document in its family.
export function attachmentsOf<T extends FamilyMember>(list: readonly T[], index: number): T[] {
  const found: T[] = [];
  for (let at = index + 1; at < list.length && isAttachment(list, at); at += 1) found.push(list[at]);
  return found;
}

// Makes the document an attachment of the one above it.
export function attach(list: readonly FamilyMember[], index: number): void {
  if (index <= 0 || index >= list.length) return;
  const above = list[index - 1];
  if (above.family === '') above.family = freshFamily(list);
  const old = list[index].family;
  list[index].family = above.family;
  // Its own attachments come along.
  for (let at = index + 1; old !== '' && at < list.length && list[at].family === old; at += 1) {
    list[at].family = above.family;
  }
  mendFamilies(list);
}

// Takes the document out of its family; the attachments after it stay
// together as a family of their own, the first of them its parent.
export function detach(list: readonly FamilyMember[], index: number): void {
  const doc = list[index];
  if (!doc || doc.family === '') return;
  const old = doc.family;
  doc.family = '';
  if (index + 1 < list.length && list[index + 1].family === old) {
    const next = freshFamily(list);
    for (let at = index + 1; at < list.length && list[at].family === old; at += 1) list[at].family = next;
  }
  mendFamilies(list);
}

// After a move or a removal: each family keeps its first run of two or more
// members standing together, the others leave it, and a family of one is
// none.
export function mendFamilies(list: readonly FamilyMember[]): void {
  const seen = new Set<string>();
  for (let at = 0; at < list.length; ) {
    const family = list[at].family;
    let end = at + 1;
    while (family !== '' && end < list.length && list[end].family === family) end += 1;
    if (family !== '') {
      if (seen.has(family) || end - at === 1) {
        for (let i = at; i < end; i += 1) list[i].family = '';
      } else {
        seen.add(family);
      }
    }
    at = end;
  }
}
