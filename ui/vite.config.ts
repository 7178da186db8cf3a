import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL(".", import.meta.url));

/** The gateway address the native build admits in its content security policy. */
function nativeGatewayUrl(): string {
  const deps = readFileSync(fileURLToPath(new URL("../src/config/deps.cmake", import.meta.url)), "utf8");
  const match = /set\(ZEFT_GATEWAY_URL "([^"]*)"/.exec(deps);
  if (!match) throw new Error("src/config/deps.cmake sets no ZEFT_GATEWAY_URL");
  return match[1]!;
}

const gatewayUrl = process.env.ZEFT_GATEWAY_URL ?? nativeGatewayUrl();
const backendDriver = process.env.ZEFT_BACKEND_DRIVER || "gateway";

export default defineConfig(({ command }) => ({
  root,
  plugins: [
    react(),
    {
      name: "zeft-backend-driver",
      buildStart() {
        if (command === "build" && backendDriver !== "gateway") throw new Error('BACKEND_DRIVER must be "gateway" in this build');
      },
    },
  ],
  define: {
    __ZEFT_GATEWAY_URL__: JSON.stringify(gatewayUrl),
    __ZEFT_BACKEND_DRIVER__: JSON.stringify(backendDriver),
  },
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
          exclude: ["**/*.service.test.{ts,tsx}", "**/*.heap.test.ts"],
          // A case that reads fonts or builds a page takes seconds on a busy machine (make test
          // runs beside other work): far more than it needs, and still an end for one that hangs.
          testTimeout: 60_000,
        },
      },
      {
        // A reader's memory on a hostile file, in a process whose JavaScript
        // heap is capped: going past the cap ends the process and fails the file.
        extends: true,
        test: {
          name: "heap",
          include: ["**/*.heap.test.ts"],
          pool: "forks",
          execArgv: ["--max-old-space-size=384"],
          testTimeout: 300_000,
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
          // Every case goes through PostgreSQL, some with files of 8 to 32 MiB: allow for a busy machine.
          testTimeout: 30_000,
        },
      },
    ],
  },
}));
