// Lint rules of the page. The import zones keep the layers pointing one way:
// domain (dates, engine, calendar, timetable) ← shared (bridge, state, widgets) ← features ← app.
import js from "@eslint/js";
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const DOMAIN = ["dates", "engine", "calendar", "timetable"];
const SHARED = ["bridge", "state", "widgets"];
const FEATURES = [
  "times",
  "alerts",
  "places",
  "settings",
  "credits",
  "quran",
  "recitation",
  "adhkar",
  "update",
  "month",
  "qibla",
];
const ALL = [...DOMAIN, ...SHARED, ...FEATURES, "app"];

const only = (allowed) => ALL.filter((f) => !allowed.includes(f)).map((f) => `./${f}`);

const zones = [
  ...DOMAIN.map((f) => ({
    target: `./${f}`,
    from: only(DOMAIN),
    message: "The domain layer imports only the domain layer.",
  })),
  ...SHARED.map((f) => ({
    target: `./${f}`,
    from: only([...DOMAIN, ...SHARED]),
    message: "The shared layer imports only the domain and shared layers.",
  })),
  ...FEATURES.map((f) => ({
    target: `./${f}`,
    from: ["./app"],
    message: "Features do not import the app shell.",
  })),
];

// Another feature is reached only through its index.ts. One block per importing folder:
// a later block's options for the same rule would replace, not add to, an earlier one's.
const throughIndexOnly = [...FEATURES, "app"].map((folder) => ({
  files: [`${folder}/**/*.{ts,tsx}`],
  rules: {
    "no-restricted-imports": [
      "error",
      {
        patterns: FEATURES.filter((f) => f !== folder).map((f) => ({
          regex: `^\\.\\./${f}/`,
          message: `Import the ${f} feature through its index.ts ("../${f}").`,
        })),
      },
    ],
  },
}));

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { import: importPlugin, "react-hooks": reactHooks },
    settings: {
      "import/resolver": { typescript: { project: "./tsconfig.json" }, node: true },
      "import/extensions": [".ts", ".tsx", ".js", ".mjs"],
    },
    rules: {
      // The classic hook rules; the React Compiler's rules are left out: the page is not
      // compiled by it, and the main screen keeps its day model in a ref on purpose.
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      "import/no-cycle": "error",
      "import/no-restricted-paths": ["error", { basePath: import.meta.dirname, zones }],
    },
  },
  ...throughIndexOnly,
  {
    // Browser tests run in Node and hand functions to the page, which run there.
    files: ["browser-tests/**/*.mjs", "*.config.{js,ts}"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
