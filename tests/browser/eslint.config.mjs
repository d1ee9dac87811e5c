// SPDX-License-Identifier: Apache-2.0
// ESLint for the serve page's modules (browser) and the browser tests (Node.js); `make lint`
// runs it from the repository's top with this file named by --config.
import js from '@eslint/js';
import globals from 'globals';

export default [
  {
    files: ['tools/colorphrase/serve/page/*.js'],
    ...js.configs.recommended,
    languageOptions: {ecmaVersion: 2022, sourceType: 'module', globals: globals.browser},
  },
  {
    files: ['tests/browser/*.mjs'],
    ...js.configs.recommended,
    // The callbacks a test hands to page.evaluate run in the page.
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: {...globals.node, ...globals.browser},
    },
  },
  {
    files: ['**/*.js', '**/*.mjs'],
    rules: {
      'no-unused-vars': ['error', {argsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_'}],
      eqeqeq: ['error', 'always'],
      'no-var': 'error',
      'prefer-const': 'error',
    },
  },
];
