// The interface's linter: type-aware checks for promises whose failure would
// go unseen, unused code, and import cycles at run time (an `import type`
// is erased by the compiler, so it is no cycle).
import tseslint from "typescript-eslint";
import { createNodeResolver, importX } from "eslint-plugin-import-x";

export default tseslint.config(
  {
    ignores: ["node_modules/**", "public/**", "dist/**", "**/*.js", "**/*.mjs"],
  },
  {
    files: ["**/*.ts", "**/*.tsx"],
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
    },
    linterOptions: {
      // Findings are fixed or their rule is turned off here with the reason, never silenced per line.
      noInlineConfig: true,
      reportUnusedDisableDirectives: "error",
    },
    plugins: {
      "@typescript-eslint": tseslint.plugin,
      "import-x": importX,
    },
    settings: {
      // Without these the cycle check reads no TypeScript module and finds nothing.
      "import-x/extensions": [".ts", ".tsx", ".mjs", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".d.mts", ".mjs", ".js", ".json"] })],
    },
    rules: {
      "@typescript-eslint/no-floating-promises": [
        "error",
        {
          // The router's navigate answers a promise only under a data router, which
          // this interface does not use, and a failed navigation goes to the router's
          // own error element, never to the caller.
          allowForKnownSafeCalls: [{ from: "package", package: "react-router", name: "NavigateFunction" }],
        },
      ],
      "@typescript-eslint/no-misused-promises": "error",
      "@typescript-eslint/no-unused-vars": ["error", { args: "after-used", argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none", ignoreRestSiblings: true }],
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
    },
  },
);
