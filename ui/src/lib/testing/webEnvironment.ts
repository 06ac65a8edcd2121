// Runs the page's tests on Node but with the page's own build of Svelte, so
// effects run as they do in the window (the default would take the
// server's, where they never run). No document is provided.
import type { Environment } from 'vitest/environments';

const web: Environment = {
  name: 'node-web',
  transformMode: 'web',
  setup() {
    return { teardown() {} };
  },
};

export default web;
