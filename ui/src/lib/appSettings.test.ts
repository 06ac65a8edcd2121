import { describe, expect, test } from 'vitest';
import { AppSettings, type SettingsBackend } from './appSettings.svelte';
import { Notices } from './notices.svelte';
import { OcrSettings } from './ocr.svelte';
import { memoryStorage } from './testing/fakes';
import type { Settings } from './types';

const answer: Settings = {
  telemetry: false,
  telemetry_configured: true,
  version: '0.1.0',
  kinds: ['ssn', 'email', 'covered'],
  languages: ['deu', 'eng'],
};

function desk(backend: Partial<SettingsBackend>) {
  const sent: unknown[] = [];
  const settings = new AppSettings({
    settings: async () => answer,
    setSettings: async (values) => sent.push(values),
    ...backend,
  });
  const ocr = new OcrSettings(memoryStorage({ ocr: JSON.stringify({ language: 'fra' }) }));
  const notices = new Notices();
  return { settings, ocr, notices, sent };
}

describe('what the backend says of itself', () => {
  test('offers its kinds, version and reading models; a stored model it lacks reads as the default', async () => {
    const { settings, ocr, notices } = desk({});
    expect([settings.telemetry, settings.telemetryConfigured]).toEqual([true, false]);
    await settings.load(ocr, notices);
    expect([settings.kinds, settings.version, settings.telemetry, settings.telemetryConfigured]).toEqual([
      ['ssn', 'email', 'covered'],
      '0.1.0',
      false,
      true,
    ]);
    expect([ocr.languages, ocr.prefs.language, notices.error]).toEqual([['deu', 'eng'], 'eng', null]);
  });

  test('a failed answer is shown and nothing claims counts are sent', async () => {
    const { settings, ocr, notices } = desk({ settings: async () => Promise.reject(new Error('Unknown command settings')) });
    await settings.load(ocr, notices);
    expect([notices.error, settings.telemetryConfigured, settings.kinds]).toEqual(['Unknown command settings', false, []]);
  });

  test.each([
    [{ no_new_privs: true, landlock: 3, seccomp: true, limits: true, summary: 'Documents are read in a sandbox.' }, true],
    [{ no_new_privs: true, landlock: 0, seccomp: true, limits: true, summary: 'partial: no Landlock' }, false],
    [{ no_new_privs: true, landlock: 5, seccomp: false, limits: true, summary: 'partial: no seccomp' }, false],
    [{ no_new_privs: false, landlock: 0, seccomp: false, limits: false, off: true, summary: 'off' }, false],
  ])('says how documents are kept apart: %o', async (sandbox, complete) => {
    const { settings, ocr, notices } = desk({ settings: async () => ({ ...answer, sandbox }) });
    await settings.load(ocr, notices);
    expect([settings.sandbox, settings.sandboxComplete]).toEqual([sandbox.summary, complete]);
  });

  test('an answer without the sandbox claims none', async () => {
    const { settings, ocr, notices } = desk({});
    await settings.load(ocr, notices);
    expect([settings.sandbox, settings.sandboxComplete]).toEqual(['', false]);
  });

  test('switching counts off is sent, and a failure to keep it is not shown', async () => {
    const { settings, sent } = desk({});
    settings.setTelemetry(false);
    expect([settings.telemetry, sent]).toEqual([false, [{ telemetry: false }]]);
    const failing = desk({ setSettings: async () => Promise.reject(new Error('state file is read-only')) });
    failing.settings.setTelemetry(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([failing.settings.telemetry, failing.notices.error]).toEqual([true, null]);
  });
});
