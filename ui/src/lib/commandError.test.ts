import { describe, expect, test } from 'vitest';
import { CommandError, commandErrorOf, isCancelled } from './commandError';

const fields = (e: CommandError) => ({ kind: e.kind, message: e.message, doc: e.doc, path: e.path, page: e.page });

describe("a failed call's body", () => {
  test.each([
    [
      'a failure with every member',
      '{"kind":"source_unreadable","message":"b.pdf, page 3: the PDF engine stopped responding.","doc":1,"path":"/m/b.pdf","page":2}',
      { kind: 'source_unreadable', message: 'b.pdf, page 3: the PDF engine stopped responding.', doc: 1, path: '/m/b.pdf', page: 2 },
    ],
    [
      'a failure about no file',
      '{"kind":"io","message":"Cannot create the output folder /out: Permission denied (os error 13)"}',
      { kind: 'io', message: 'Cannot create the output folder /out: Permission denied (os error 13)' },
    ],
    ['a cancel', '{"kind":"cancelled","message":"The production was cancelled."}', { kind: 'cancelled', message: 'The production was cancelled.' }],
    ['the message alone, as a JSON string', '"Unknown command nope"', { kind: 'internal', message: 'Unknown command nope' }],
    ['text that is no JSON', 'Bad Gateway', { kind: 'internal', message: 'Bad Gateway' }],
    ['an empty body', '', { kind: 'internal', message: 'The call failed (status 400).' }],
    ['an empty JSON string', '""', { kind: 'internal', message: 'The call failed (status 400).' }],
    ['a kind this page does not know', '{"kind":"disk_on_fire","message":"Hot."}', { kind: 'internal', message: 'Hot.' }],
    ['a kind that is no string', '{"kind":3,"message":"m"}', { kind: 'internal', message: 'm' }],
    ['an object without a message', '{"kind":"io"}', { kind: 'io', message: '{"kind":"io"}' }],
    [
      'members of the wrong type',
      '{"kind":"source_changed","message":"m","doc":-1,"path":7,"page":1.5}',
      { kind: 'source_changed', message: 'm' },
    ],
    ['a huge document index', '{"kind":"io","message":"m","doc":1e300}', { kind: 'io', message: 'm' }],
    ['an array', '["io","m"]', { kind: 'internal', message: '["io","m"]' }],
    ['null', 'null', { kind: 'internal', message: 'null' }],
    ['a message with a NUL and other scripts', '{"kind":"io","message":"a\\u0000b – ü"}', { kind: 'io', message: 'a\u0000b – ü' }],
  ])('%s', (_, body, expected) => {
    const error = commandErrorOf(400, body);
    expect(error).toBeInstanceOf(Error);
    expect(fields(error)).toEqual({ doc: undefined, path: undefined, page: undefined, ...expected });
  });

  test.each([
    ['a cancel', '{"kind":"cancelled","message":"anything"}', true],
    ['the cancel text without its kind', '"The production was cancelled."', false],
    ['another kind', '{"kind":"io","message":"The production was cancelled."}', false],
  ])('is a cancel by its kind only: %s', (_, body, cancelled) => {
    expect(isCancelled(commandErrorOf(400, body))).toBe(cancelled);
  });

  test('an error that is not the backend\'s is no cancel', () => {
    expect(isCancelled(new Error('The production was cancelled.'))).toBe(false);
  });
});
