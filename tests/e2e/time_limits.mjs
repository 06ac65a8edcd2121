// node:test's test and hooks, each with a time limit of its own: a test that
// hangs fails under its own name when its limit is up, and the tests after it
// still run, instead of the whole file waiting for the runner's limit.
// A test or hook that needs longer says so with its own `timeout`.
import * as node from 'node:test';

// Seconds, set with the entries' own limits in tests/CMakeLists.txt: far
// above any test's time on a loaded machine, so reached only by a hang.
const seconds = Number(process.env.QUILLMARCH_E2E_TEST_LIMIT);
if (!(seconds > 0)) throw new Error('QUILLMARCH_E2E_TEST_LIMIT must give each test\'s time limit in seconds');
export const TEST_LIMIT_MS = seconds * 1000;

export const { describe } = node;

// test(name, body) or test(name, options, body), as node:test takes them.
export function test(name, options, body) {
  if (typeof options === 'function') [options, body] = [{}, options];
  return node.test(name, { timeout: TEST_LIMIT_MS, ...options }, body);
}

export const before = (body, options = {}) => node.before(body, { timeout: TEST_LIMIT_MS, ...options });
export const after = (body, options = {}) => node.after(body, { timeout: TEST_LIMIT_MS, ...options });
