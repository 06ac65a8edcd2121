import { afterEach, describe, expect, test, vi } from 'vitest';
import { api, invokeCommand } from './api';
import { OUTSIDE_SHELL } from './bridge';
import { pickFolder, pickPdfs } from './native';

function insideShell(answer: () => Response) {
  vi.stubGlobal('window', { __quillmarchShell: { ipc: 'ipc://localhost' } });
  const fetch = vi.fn(async () => answer());
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('outside the desktop shell', () => {
  test('every command fails at once with the same message', async () => {
    await expect(invokeCommand('settings')).rejects.toThrow(OUTSIDE_SHELL);
    await expect(api.pageImage('/a.pdf', 0, 800)).rejects.toThrow(OUTSIDE_SHELL);
  });

  test('the pickers answer demo paths and tracking fails silently', async () => {
    expect(await pickPdfs()).toHaveLength(2);
    expect(await pickFolder()).toBe('/demo/Productions');
    expect(await api.track('app_opened')).toBeNull();
  });
});

describe('inside the desktop shell', () => {
  test('a command is a POST of its arguments to the ipc scheme', async () => {
    const fetch = insideShell(() => new Response('{"version":"0.1.0"}', { status: 200 }));
    expect(await api.docInfo('/a b.pdf')).toEqual({ version: '0.1.0' });
    expect(fetch).toHaveBeenCalledWith(
      'ipc://localhost/doc_info',
      expect.objectContaining({ method: 'POST', body: '{"path":"/a b.pdf"}' }),
    );
  });

  test.each([
    ['a JSON string body', '"This PDF is password-protected."', 'This PDF is password-protected.'],
    ['a body that is not JSON', 'Internal failure', 'Internal failure'],
    ['a JSON body that is not a string', '{"a":1}', '{"a":1}'],
  ])('a failed call rejects with %s as its message', async (_, body, message) => {
    insideShell(() => new Response(body, { status: 400 }));
    await expect(invokeCommand('scan', {})).rejects.toThrow(message);
  });
});
