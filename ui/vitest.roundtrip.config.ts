import { defineConfig } from 'vite';
import base from './vite.config';

// The contract tests against the real backend: run by ctest, which names
// the executable in QUILLMARCH_EXE; `npx vitest run` leaves them out.
export default defineConfig({
  ...base,
  test: {
    ...base.test,
    include: ['src/**/*.roundtrip.ts'],
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
