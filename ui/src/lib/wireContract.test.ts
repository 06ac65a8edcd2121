import { describe, expect, test } from 'vitest';
import { checkContract, cppHeader, readContract, typescriptModule, type Contract } from '../../../wire/generate.mjs';

const fresh = (): Contract => structuredClone(readContract());

describe('the contract the page and the backend share', () => {
  test.each([
    ['a default outside its range', (c: Contract) => (c.bates.defaults.digits = 13), /bates\.defaults\.digits: is outside its number rule/u],
    ['a fallback outside its range', (c: Contract) => (c.bates.number_rules.size.fallback = 5), /number_rules\.size\.fallback: is outside min\.\.max/u],
    ['a range upside down', (c: Contract) => (c.bates.number_rules.margin.min = 100), /margin: min 100 is above max 72/u],
    ['a whole number the page cannot hold', (c: Contract) => (c.bates.number_rules.start.max = 2 ** 60), /start\.max: expected a whole number/u],
    ['a default position that is none', (c: Contract) => (c.bates.defaults.position = 'mm'), /defaults\.position: is not a position/u],
    ['a kind listed twice', (c: Contract) => c.kinds.scan.push({ kind: 'ssn', label: 'Again', default: false }), /"ssn" is listed twice/u],
    ['a kind named like the search term', (c: Contract) => c.kinds.scan.push({ kind: 'term', label: 'T', default: false }), /"term" is listed twice/u],
    ['a kind that is no name', (c: Contract) => c.kinds.scan.push({ kind: 'Bad Kind', label: 'B', default: false }), /expected a lower-case name/u],
    ['a label with a line break', (c: Contract) => c.kinds.scan.push({ kind: 'vin', label: 'VIN\n', default: false }), /label: expected printable ASCII/u],
    ['an error kind twice', (c: Contract) => c.errors.kinds.push('io'), /"io" is listed twice/u],
    ['a member of an unknown type', (c: Contract) => (c.records.Job.dpi = 'u8'), /records\.Job\.dpi: unknown type "u8"/u],
  ])('refuses %s', (_, spoil, reason) => {
    const contract = fresh();
    spoil(contract);
    expect(() => checkContract(contract)).toThrow(reason);
  });

  test('a kind is added to both sides by one entry', () => {
    const contract = fresh();
    const last = contract.kinds.scan[contract.kinds.scan.length - 1].kind;
    contract.kinds.scan.push({ kind: 'vin', label: 'Vehicle numbers', default: false });
    const count = contract.kinds.scan.length;
    const page = typescriptModule(checkContract(contract));
    const backend = cppHeader(contract);
    expect(page).toContain('{ kind: "vin", label: "Vehicle numbers", offeredByDefault: false }');
    expect(backend).toContain(`std::array<ScanKind, ${count}> kScanKinds`);
    expect(backend).toContain('{"vin", "Vehicle numbers", false},');
    expect(backend).toMatch(new RegExp(`std::array<std::string_view, ${count}> kScanKindNames = \\{\\n[^;]*"${last}", "vin"\\};`, 'u'));
  });

  test('a limit is written into both sides from the one value', () => {
    const contract = fresh();
    contract.bates.number_rules.digits.max = 15;
    expect(typescriptModule(contract)).toContain('digits: { min: 1, max: 15, fallback: 6, whole: true, zeroIsEmpty: true }');
    expect(cppHeader(contract)).toContain('NumberRule<std::uint64_t> kBatesDigits{1u, 15u, 6u, true, true};');
  });
});
