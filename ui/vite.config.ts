import { defineConfig } from 'vitest/config';

// The desktop program embeds exactly these three files and serves them under
// these paths; any other output file would never reach the window.
const scriptName = 'assets/index-B55g3gyK.js';
const styleName = 'assets/index-CXOKjKt7.css';

export default defineConfig({
  base: '/',
  esbuild: {
    jsx: 'automatic',
    jsxImportSource: 'preact',
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    cssCodeSplit: false,
    // A single bundle needs no preload helper; left on, it is code for nothing.
    modulePreload: { polyfill: false },
    // Keeps fonts and images out of data: URLs that would hide them from review.
    assetsInlineLimit: 0,
    sourcemap: false,
    // A second chunk or asset would get a name of its own, and
    // scripts/build-page.sh refuses a dist/ with any file beyond the three.
    rollupOptions: {
      output: {
        entryFileNames: scriptName,
        assetFileNames: (asset: { names: string[] }) =>
          asset.names.some((name: string) => name.endsWith('.css'))
            ? styleName
            : 'assets/[name][extname]',
      },
    },
  },
  // The address the development build of the program loads the page from.
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  test: {
    include: ['test/**/*.test.ts'],
    environment: 'node',
  },
});
