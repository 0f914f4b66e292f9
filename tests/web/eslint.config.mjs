// The JavaScript of the tree, as scripts/lint.sh checks it (every finding an error): the page's
// scripts in the browser's terms (modules, the worker's and the service worker's classic
// scripts, the key ring that both the page and the worker load), the tests and the benchmark
// under Node.
import js from "@eslint/js";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    rules: {
      "no-unused-vars": ["error", { args: "after-used", caughtErrors: "none" }],
      eqeqeq: ["error", "always"],
      "prefer-const": "error",
      "no-var": "error",
    },
  },
  {
    // The page's modules: every script of the site but the classic ones below.
    files: ["platform/web/site/*.js"],
    ignores: ["platform/web/site/ring.js", "platform/web/site/worker.js", "platform/web/site/sw.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.browser, KeyRing: "readonly" } },
  },
  {
    files: ["platform/web/site/ring.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser, ...globals.worker } },
    // The ring is defined here for the page and the worker, which load this script.
    rules: { "no-unused-vars": ["error", { varsIgnorePattern: "^KeyRing$" }] },
  },
  {
    files: ["platform/web/site/worker.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.worker, KeyRing: "readonly" } },
  },
  {
    files: ["platform/web/site/sw.js"],
    languageOptions: { sourceType: "script", globals: globals.serviceworker },
  },
  {
    // The Node build's launcher, a script of Node's own.
    files: ["platform/web/node_launcher.js"],
    languageOptions: { sourceType: "commonjs", globals: globals.node },
  },
  {
    files: ["tests/web/**/*.mjs", "bench/**/*.mjs"],
    languageOptions: { sourceType: "module", globals: globals.node },
  },
  {
    // The page's tests and their rigs hand functions to the browser, which run in the page.
    files: ["tests/web/page*.mjs", "tests/web/lib/*.mjs", "bench/web_run.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
