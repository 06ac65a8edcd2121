import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// The page is served by the desktop shell from its own scheme, so every
// asset address is relative and nothing is loaded from elsewhere.
export default defineConfig({
  base: './',
  plugins: [svelte()],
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
