import { defineConfig } from "vitest/config";

// The page is served from inside the executable under its own origin; relative
// asset URLs keep it working there and from a plain static server in tests.
export default defineConfig({
  base: "./",
  // Escaped to ASCII, a chunk with Arabic text stays an 8-bit string in the web engine: half
  // the memory of its 16-bit copy, and quicker to scan at start-up.
  esbuild: { jsx: "automatic", charset: "ascii" },
  // The background pictures live in the repository's data/ folder, beside ui/.
  server: { fs: { allow: [".."] } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    // Deadlines, not measurements: a loaded machine must not fail a correct test.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**", "browser-tests/**"],
  },
});
