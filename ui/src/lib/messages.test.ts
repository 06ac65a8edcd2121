import { describe, expect, test } from 'vitest';
import { aboutFile } from './messages';

describe('messages that name the file', () => {
  test.each([
    ['a plain message', 'a.pdf', 'Could not open this PDF (No such file or directory (os error 2)).', 'a.pdf: Could not open this PDF (No such file or directory (os error 2)).'],
    ['one that names the file already', 'a.pdf', 'a.pdf: Could not open this PDF.', 'a.pdf: Could not open this PDF.'],
    ['one that names the file and page', 'a.pdf', 'a.pdf, page 3: the PDF engine stopped responding.', 'a.pdf, page 3: the PDF engine stopped responding.'],
    ['one that says the file changed', 'a.pdf', 'a.pdf changed since it was opened.', 'a.pdf changed since it was opened.'],
    ['one that starts with a longer name', 'a.pdf', 'a.pdf.bak: gone', 'a.pdf: a.pdf.bak: gone'],
    ['one that starts with the name inside a word', 'Scan', 'Scanning failed.', 'Scan: Scanning failed.'],
  ])('%s', (_, name, message, shown) => {
    expect(aboutFile(name, message)).toBe(shown);
  });
});
