// Turns wire/contract.json into the page's module and the backend's header,
// so the rules both sides share are written once.
//
//   node wire/generate.mjs [--ts FILE] [--cpp FILE] [--check]
//
// A file is rewritten only when its text changes, so builds that watch it
// are not woken for nothing. With --check nothing is written: the exit
// status says whether the files named are current. A contract that breaks
// its own rules (a default outside its range, a kind twice, an unknown
// member type) stops the build with the reason.
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const contractPath = join(dirname(fileURLToPath(import.meta.url)), 'contract.json');

const NOTICE = 'Made from wire/contract.json by wire/generate.mjs at every build: change that file, not this one.';

const INTEGER_TYPES = { u16: 0xffff, u32: 0xffffffff, u64: Number.MAX_SAFE_INTEGER };
const SCALARS = { bool: 'boolean', string: 'string', f32: 'number', ...numberTypes() };
// Member types the contract defines as lists of names.
const ENUMS = new Set(['MarkSource', 'ErrorKind']);

function numberTypes() {
  return Object.fromEntries(Object.keys(INTEGER_TYPES).map((t) => [t, 'number']));
}

class ContractError extends Error {}

function fail(where, reason) {
  throw new ContractError(`wire/contract.json ${where}: ${reason}`);
}

const NAME = /^[a-z][a-z0-9_]*$/u;

// Text the backend's header carries as a plain string literal.
function plainText(where, text) {
  if (typeof text !== 'string' || !/^[\x20-\x7e]*$/u.test(text)) {
    fail(where, `expected printable ASCII text, found ${JSON.stringify(text)}`);
  }
  return text;
}

function names(where, list) {
  if (!Array.isArray(list) || list.length === 0) fail(where, 'expected a list of names');
  const seen = new Set();
  for (const [at, name] of list.entries()) {
    if (typeof name !== 'string' || !NAME.test(name)) {
      fail(`${where}[${at}]`, `expected a lower-case name, found ${JSON.stringify(name)}`);
    }
    if (seen.has(name)) fail(`${where}[${at}]`, `"${name}" is listed twice`);
    seen.add(name);
  }
  return list;
}

function checkRule(key, rule) {
  const where = `bates.number_rules.${key}`;
  if (!(rule.type in INTEGER_TYPES) && rule.type !== 'f32') fail(where, `unknown type ${JSON.stringify(rule.type)}`);
  for (const bound of ['min', 'max', 'fallback']) {
    if (typeof rule[bound] !== 'number' || !Number.isFinite(rule[bound])) fail(`${where}.${bound}`, 'expected a number');
    if (rule.type !== 'f32' && !Number.isSafeInteger(rule[bound])) {
      fail(`${where}.${bound}`, 'expected a whole number the page can hold exactly');
    }
  }
  if (rule.min > rule.max) fail(where, `min ${rule.min} is above max ${rule.max}`);
  if (rule.fallback < rule.min || rule.fallback > rule.max) fail(`${where}.fallback`, 'is outside min..max');
  for (const flag of ['whole', 'zero_is_empty']) {
    if (typeof rule[flag] !== 'boolean') fail(`${where}.${flag}`, 'expected true or false');
  }
}

function checkReasons(reasons) {
  for (const limit of ['code_limit', 'description_limit']) {
    if (!Number.isSafeInteger(reasons[limit]) || reasons[limit] < 1) fail(`reasons.${limit}`, 'expected a positive whole number');
  }
  names('reasons.sets', reasons.sets.map((s) => s.set));
  const seen = new Set();
  for (const [at, set] of reasons.sets.entries()) {
    plainText(`reasons.sets[${at}].label`, set.label);
    if (typeof set.privilege !== 'boolean') fail(`reasons.sets[${at}].privilege`, 'expected true or false');
    if (!Array.isArray(set.codes) || set.codes.length === 0) fail(`reasons.sets[${at}].codes`, 'expected a list of codes');
    for (const [i, { code, description }] of set.codes.entries()) {
      const where = `reasons.sets[${at}].codes[${i}]`;
      plainText(`${where}.code`, code);
      plainText(`${where}.description`, description);
      if (code.trim() !== code || code === '') fail(`${where}.code`, 'expected a code without surrounding spaces');
      if (code.length > reasons.code_limit) fail(`${where}.code`, 'is longer than the code limit');
      if (description.length > reasons.description_limit) fail(`${where}.description`, 'is longer than the description limit');
      if (seen.has(code)) fail(`${where}.code`, `"${code}" is listed twice`);
      seen.add(code);
    }
  }
}

function checkRecords(records) {
  const known = new Set(Object.keys(records).filter((k) => k !== 'about'));
  const typeOk = (type) => type in SCALARS || ENUMS.has(type) || known.has(type);
  for (const name of known) {
    for (const [member, type] of Object.entries(records[name])) {
      const where = `records.${name}.${member}`;
      if (!NAME.test(member.replace(/\?$/u, ''))) fail(where, 'expected a lower-case member name');
      if (typeof type !== 'string' || !typeOk(type.replace(/\[\]$/u, ''))) {
        fail(where, `unknown type ${JSON.stringify(type)}`);
      }
    }
  }
}

// Reads and checks the contract.
export function readContract(path = contractPath) {
  return checkContract(JSON.parse(readFileSync(path, 'utf8')));
}

// Answers the contract when it keeps its own rules; throws the first it breaks.
export function checkContract(contract) {
  const { bates, kinds, reasons, mark_sources, errors, records } = contract;
  checkReasons(reasons);
  for (const [key, rule] of Object.entries(bates.number_rules)) checkRule(key, rule);
  for (const [key, limit] of Object.entries(bates.text_limits)) {
    if (!Number.isSafeInteger(limit) || limit < 1) fail(`bates.text_limits.${key}`, 'expected a positive whole number');
  }
  names('bates.positions', bates.positions);
  for (const [key, value] of Object.entries(bates.defaults)) {
    const rule = bates.number_rules[key];
    if (rule && (value < rule.min || value > rule.max)) fail(`bates.defaults.${key}`, 'is outside its number rule');
    if (key in bates.text_limits && [...value].length > bates.text_limits[key]) {
      fail(`bates.defaults.${key}`, 'is longer than its text limit');
    }
  }
  if (!bates.positions.includes(bates.defaults.position)) fail('bates.defaults.position', 'is not a position');
  names('kinds.scan', [...kinds.scan.map((k) => k.kind), kinds.search_term.kind]);
  for (const [at, kind] of kinds.scan.entries()) {
    plainText(`kinds.scan[${at}].label`, kind.label);
    if (typeof kind.default !== 'boolean') fail(`kinds.scan[${at}].default`, 'expected true or false');
  }
  plainText('kinds.search_term.label', kinds.search_term.label);
  names('mark_sources.names', mark_sources.names);
  names('errors.kinds', errors.kinds);
  plainText('errors.cancelled_message', errors.cancelled_message);
  checkRecords(records);
  return contract;
}

function recordEntries(contract) {
  return Object.entries(contract.records).filter(([name]) => name !== 'about');
}

function camel(name) {
  return name.replace(/_([a-z0-9])/gu, (_, c) => c.toUpperCase());
}

function pascal(name) {
  const c = camel(name);
  return c[0].toUpperCase() + c.slice(1);
}

const ts = (value) => JSON.stringify(value);

function tsType(type) {
  const list = type.endsWith('[]');
  const base = list ? type.slice(0, -2) : type;
  const named = SCALARS[base] ?? base;
  return list ? `${named}[]` : named;
}

export function typescriptModule(contract) {
  const { bates, kinds, reasons, mark_sources, errors } = contract;
  const out = [`// ${NOTICE}`, ''];
  out.push('export interface NumberRule {');
  out.push('  min: number;', '  max: number;');
  out.push('  fallback: number; // for an empty field or text that is no number');
  out.push('  whole: boolean; // only the integer part counts');
  out.push('  zeroIsEmpty: boolean; // 0 means "not set" and takes the fallback');
  out.push('}', '');
  out.push('export const batesNumberRules = {');
  for (const [key, r] of Object.entries(bates.number_rules)) {
    out.push(
      `  ${key}: { min: ${r.min}, max: ${r.max}, fallback: ${r.fallback}, whole: ${r.whole}, zeroIsEmpty: ${r.zero_is_empty} },`,
    );
  }
  out.push('} as const satisfies Record<string, NumberRule>;', '');
  out.push(`export const batesTextLimits = ${ts(bates.text_limits)} as const;`, '');
  out.push(`export const stampPositions = ${ts(bates.positions)} as const;`);
  out.push('export type StampPosition = (typeof stampPositions)[number];', '');
  out.push(`export const batesDefaultValues = ${ts(bates.defaults)} as const;`, '');
  out.push('export interface ScanKind {', '  kind: string;', '  label: string;', '  offeredByDefault: boolean;', '}', '');
  out.push('export const scanKinds: readonly ScanKind[] = [');
  for (const k of kinds.scan) out.push(`  { kind: ${ts(k.kind)}, label: ${ts(k.label)}, offeredByDefault: ${k.default} },`);
  out.push('];', '');
  out.push(`export const SEARCH_TERM_KIND = ${ts(kinds.search_term.kind)};`);
  out.push(`export const SEARCH_TERM_LABEL = ${ts(kinds.search_term.label)};`, '');
  out.push('export interface ReasonSet {', '  set: string;', '  label: string;', '  privilege: boolean;');
  out.push('  codes: readonly { code: string; description: string }[];', '}', '');
  out.push(`export const REASON_CODE_LIMIT = ${reasons.code_limit};`);
  out.push(`export const REASON_DESCRIPTION_LIMIT = ${reasons.description_limit};`);
  out.push('export const reasonSets: readonly ReasonSet[] = [');
  for (const s of reasons.sets) {
    out.push(`  { set: ${ts(s.set)}, label: ${ts(s.label)}, privilege: ${s.privilege}, codes: ${ts(s.codes.map(({ code, description }) => ({ code, description })))} },`);
  }
  out.push('];', '');
  out.push(`export const markSources = ${ts(mark_sources.names)} as const;`);
  out.push('export type MarkSource = (typeof markSources)[number];', '');
  out.push(`export const errorKinds = ${ts(errors.kinds)} as const;`);
  out.push('export type ErrorKind = (typeof errorKinds)[number];', '');
  out.push(`export const PRODUCTION_CANCELLED = ${ts(errors.cancelled_message)};`, '');
  for (const [name, members] of recordEntries(contract)) {
    out.push(`export interface ${name} {`);
    for (const [member, type] of Object.entries(members)) {
      const optional = member.endsWith('?');
      out.push(`  ${optional ? member.slice(0, -1) : member}${optional ? '?' : ''}: ${tsType(type)};`);
    }
    out.push('}', '');
  }
  out.push('// Every record\'s members, in the order the backend writes them.');
  out.push('export const recordMembers = {');
  for (const [name, members] of recordEntries(contract)) out.push(`  ${name}: ${ts(Object.keys(members))},`);
  out.push('} as const;', '');
  return out.join('\n');
}

function cppString(text) {
  return JSON.stringify(text);
}

function cppNumber(type, value) {
  if (type === 'f32') return `${Number.isInteger(value) ? value.toFixed(1) : String(value)}f`;
  return `${value}u`;
}

const CPP_TYPES = { u16: 'std::uint16_t', u32: 'std::uint32_t', u64: 'std::uint64_t', f32: 'float' };

function cppArray(type, values) {
  return `std::array<${type}, ${values.length}>`;
}

export function cppHeader(contract) {
  const { bates, kinds, reasons, mark_sources, errors } = contract;
  const out = ['#pragma once', '', `// ${NOTICE}`, ''];
  out.push('#include <array>', '#include <cstddef>', '#include <cstdint>', '#include <string_view>', '');
  out.push('namespace qm::wire {', '');
  out.push('// The range a numbering field is held to, and what an empty field takes.');
  out.push('template <typename T>');
  out.push('struct NumberRule {', '  T min;', '  T max;', '  T fallback;', '  bool whole;', '  bool zero_is_empty;', '};', '');
  for (const [key, r] of Object.entries(bates.number_rules)) {
    const t = CPP_TYPES[r.type];
    const n = (v) => cppNumber(r.type, v);
    out.push(
      `inline constexpr NumberRule<${t}> kBates${pascal(key)}{${n(r.min)}, ${n(r.max)}, ${n(r.fallback)}, ${r.whole}, ${r.zero_is_empty}};`,
    );
  }
  out.push('');
  for (const [key, limit] of Object.entries(bates.text_limits)) {
    out.push(`inline constexpr std::size_t kBates${pascal(key)}Limit = ${limit};  // characters`);
  }
  out.push('');
  out.push(`inline constexpr ${cppArray('std::string_view', bates.positions)} kStampPositions = {`);
  out.push(`    ${bates.positions.map(cppString).join(', ')}};`, '');
  out.push('struct ScanKind {', '  std::string_view kind;', '  std::string_view label;', '  bool offered_by_default;', '};', '');
  out.push(`inline constexpr ${cppArray('ScanKind', kinds.scan)} kScanKinds = {{`);
  for (const k of kinds.scan) out.push(`    {${cppString(k.kind)}, ${cppString(k.label)}, ${k.default}},`);
  out.push('}};', '');
  out.push(`inline constexpr ${cppArray('std::string_view', kinds.scan)} kScanKindNames = {`);
  out.push(`    ${kinds.scan.map((k) => cppString(k.kind)).join(', ')}};`, '');
  out.push(`inline constexpr std::string_view kSearchTermKind = ${cppString(kinds.search_term.kind)};`);
  out.push(`inline constexpr std::string_view kSearchTermLabel = ${cppString(kinds.search_term.label)};`, '');
  out.push(`inline constexpr std::size_t kReasonCodeLimit = ${reasons.code_limit};  // characters`);
  out.push(`inline constexpr std::size_t kReasonDescriptionLimit = ${reasons.description_limit};  // characters`, '');
  out.push('struct ReasonCode {', '  std::string_view code;', '  std::string_view description;', '  std::string_view set;', '  bool privilege;', '};', '');
  const codes = reasons.sets.flatMap((s) => s.codes.map((c) => ({ ...c, set: s.set, privilege: s.privilege })));
  out.push('// Every built-in reason, set after set in the order the page offers them.');
  out.push(`inline constexpr ${cppArray('ReasonCode', codes)} kReasonCodes = {{`);
  for (const c of codes) out.push(`    {${cppString(c.code)}, ${cppString(c.description)}, ${cppString(c.set)}, ${c.privilege}},`);
  out.push('}};', '');
  out.push(`inline constexpr ${cppArray('std::string_view', mark_sources.names)} kMarkSources = {`);
  out.push(`    ${mark_sources.names.map(cppString).join(', ')}};`, '');
  out.push(`enum class ErrorKind { ${errors.kinds.map(pascal).join(', ')} };`, '');
  out.push(`inline constexpr ${cppArray('std::string_view', errors.kinds)} kErrorKinds = {`);
  out.push(`    ${errors.kinds.map(cppString).join(', ')}};`, '');
  out.push('// The name an answer carries for `kind`.');
  out.push('constexpr std::string_view name_of(ErrorKind kind) {');
  out.push('  return kErrorKinds[static_cast<std::size_t>(kind)];', '}', '');
  out.push(`inline constexpr std::string_view kCancelledMessage = ${cppString(errors.cancelled_message)};`, '');
  out.push('struct Member {', '  std::string_view name;', '  bool optional;', '};', '');
  out.push('// Every record\'s members, in the order the backend writes them.');
  out.push('namespace members {');
  for (const [name, members] of recordEntries(contract)) {
    const list = Object.keys(members).map((m) =>
      m.endsWith('?') ? `{${cppString(m.slice(0, -1))}, true}` : `{${cppString(m)}, false}`,
    );
    out.push(`inline constexpr std::array<Member, ${list.length}> k${name} = {{${list.join(', ')}}};`);
  }
  out.push('}  // namespace members', '', '}  // namespace qm::wire', '');
  return out.join('\n');
}

function current(path, text) {
  try {
    return readFileSync(path, 'utf8') === text;
  } catch {
    return false;
  }
}

// Writes `text` to `path` unless it is there already; a reader never sees
// half a file.
export function writeIfChanged(path, text) {
  if (current(path, text)) return false;
  const temporary = `${path}.${process.pid}.tmp`;
  writeFileSync(temporary, text);
  renameSync(temporary, path);
  return true;
}

function main(argv) {
  const targets = [];
  let check = false;
  for (let at = 0; at < argv.length; at += 1) {
    const flag = argv[at];
    if (flag === '--check') check = true;
    else if ((flag === '--ts' || flag === '--cpp') && argv[at + 1]) targets.push([flag, argv[(at += 1)]]);
    else throw new ContractError(`generate.mjs: unknown argument ${JSON.stringify(flag)}; use --ts FILE, --cpp FILE, --check`);
  }
  const contract = readContract();
  const stale = [];
  for (const [flag, path] of targets) {
    const text = flag === '--ts' ? typescriptModule(contract) : cppHeader(contract);
    if (check) {
      if (!current(path, text)) stale.push(path);
    } else {
      writeIfChanged(path, text);
    }
  }
  if (stale.length > 0) throw new ContractError(`not made from the current contract: ${stale.join(', ')}`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    process.stderr.write(`${error instanceof Error ? error.message : String(error)}\n`);
    process.exit(1);
  }
}
