export interface Answer {
  ok: boolean;
  value: unknown;
  error: string; // the backend's message when it failed
}

export interface HeadlessBackend {
  home: string; // a folder of its own, removed by close()
  call(command: string, args?: object): Answer;
  close(): void;
}

export function headlessBackend(): HeadlessBackend;
