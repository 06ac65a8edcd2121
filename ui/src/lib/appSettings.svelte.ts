// What the backend says of itself at start (the kinds it detects, its
// version, the reading models installed), and whether anonymous usage
// counts are sent, the one setting the page changes there.
import { api } from './api';
import type { Notices } from './notices.svelte';
import type { OcrSettings } from './ocr.svelte';
import type { Reasons } from './reasons.svelte';
import type { Settings } from './types';

export interface SettingsBackend {
  settings(): Promise<Settings>;
  setSettings(values: { telemetry: boolean }): Promise<unknown>;
}

export const desktopSettings: SettingsBackend = {
  settings: api.settings,
  setSettings: api.setSettings,
};

export class AppSettings {
  // The detection kinds the backend offers, in display order.
  kinds = $state<string[]>([]);
  version = $state('');
  telemetry = $state(true);
  // Until the backend says otherwise, nothing claims counts are sent.
  telemetryConfigured = $state(false);
  // How documents are kept from the rest of the computer, as the backend says it.
  sandbox = $state('');
  sandboxComplete = $state(true);

  constructor(private backend: SettingsBackend = desktopSettings) {}

  async load(ocr: OcrSettings, notices: Notices, reasons?: Reasons): Promise<void> {
    try {
      const s = await this.backend.settings();
      this.kinds = s.kinds;
      this.version = s.version;
      this.telemetry = s.telemetry;
      this.telemetryConfigured = s.telemetry_configured === true;
      ocr.offerLanguages(s.languages ?? []);
      this.sandbox = s.sandbox?.summary ?? '';
      this.sandboxComplete =
        s.sandbox !== undefined &&
        !s.sandbox.off &&
        s.sandbox.no_new_privs &&
        s.sandbox.landlock > 0 &&
        s.sandbox.seccomp &&
        s.sandbox.limits !== false;
      if (reasons) reasons.own = s.reason_codes ?? [];
    } catch (error) {
      notices.fail(error);
    }
  }

  // A setting that cannot be stored lasts for this run.
  setTelemetry(on: boolean): void {
    this.telemetry = on;
    void this.backend.setSettings({ telemetry: on }).catch(() => null);
  }
}
