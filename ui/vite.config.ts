import { defineConfig, type Plugin } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { readContract, typescriptModule, writeIfChanged } from '../wire/generate.mjs';

// The rules the page shares with the backend are written once, in
// wire/contract.json. Their module is made whenever this configuration is
// read, so a build and a test run always see the contract as it is now.
function wireContract(): Plugin {
  return {
    name: 'wire-contract',
    config() {
      writeIfChanged(new URL('./src/lib/wire.ts', import.meta.url).pathname, typescriptModule(readContract()));
    },
  };
}

// The page is served by the desktop shell from its own scheme, so every
// asset address is relative and nothing is loaded from elsewhere.
export default defineConfig({
  base: './',
  plugins: [wireContract(), svelte()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    include: ['src/**/*.test.ts'],
    // The page's build of Svelte, where effects run; see the file.
    environment: './src/lib/testing/webEnvironment.ts',
  },
});
