// The real backend for the page's contract tests: the quillmarch
// executable named by QUILLMARCH_EXE, answering one command per run through
// its headless front end, with a configuration, cache and output of its own.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function headlessBackend() {
  const exe = process.env.QUILLMARCH_EXE;
  if (!exe) throw new Error('QUILLMARCH_EXE must name the quillmarch executable (ctest sets it).');
  const home = mkdtempSync(join(tmpdir(), 'quillmarch-wire-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    TMPDIR: home,
    QUILLMARCH_ENGINES: '1',
  };
  return {
    home,
    call(command, args) {
      const run = spawnSync(exe, ['call', command, JSON.stringify(args ?? {})], {
        env,
        encoding: 'utf8',
        maxBuffer: 64 * 1024 * 1024,
        timeout: 120_000,
      });
      if (run.error) throw run.error;
      if (run.status === 0) return { ok: true, value: JSON.parse(run.stdout), error: '' };
      // Progress lines come first; the error is the last line.
      const lines = run.stderr.trim().split('\n');
      return { ok: false, value: undefined, error: lines[lines.length - 1] ?? '' };
    },
    close() {
      rmSync(home, { recursive: true, force: true });
    },
  };
}
