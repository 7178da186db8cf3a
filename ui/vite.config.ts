import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root,
  plugins: [react()],
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
    emptyOutDir: true,
  },
  test: {
    environment: "happy-dom",
    exclude: ["node_modules/**", "e2e/**"],
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: ["**/*.test.{ts,tsx}"],
          exclude: ["**/*.service.test.{ts,tsx}"],
        },
      },
      {
        // Tests against one stand-in of the service, started for the run.
        extends: true,
        test: {
          name: "service",
          include: ["**/*.service.test.{ts,tsx}"],
          fileParallelism: false,
          globalSetup: ["service/testing/standinSetup.ts"],
          hookTimeout: 180_000,
        },
      },
    ],
  },
});
