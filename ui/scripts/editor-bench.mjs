// Runs the editor benchmark (editor/testing/editorBench.ts) under Vite's
// module loader, so the TypeScript driver and the page's sources are read as
// the tests read them. Prints the table on standard output.
//   EDITOR_BENCH_RUNS  counted runs of each operation (default 5)
//   EDITOR_BENCH_KITS  comma-separated kits: small, medium, large (default all three; "none" for none)
//   EDITOR_BENCH_EPS   comma-separated stroke counts of the hatched EPS pages opened (default 4000,30000; "none" for none)
import { fileURLToPath } from "node:url";
import { createServer } from "vite";

const root = fileURLToPath(new URL("..", import.meta.url));
const runs = Number(process.env.EDITOR_BENCH_RUNS || 5);
const list = (value, fallback) => (value === "none" ? [] : (value || fallback).split(",").filter(Boolean));
const kits = list(process.env.EDITOR_BENCH_KITS, "small,medium,large");
const epsStrokes = list(process.env.EDITOR_BENCH_EPS, "4000,30000").map(Number);
const known = ["small", "medium", "large"];
const unknown = kits.filter((k) => !known.includes(k));
const badStrokes = epsStrokes.some((n) => !(Number.isInteger(n) && n > 0));
if (unknown.length > 0 || kits.length + epsStrokes.length === 0 || badStrokes || !(Number.isInteger(runs) && runs > 0)) {
  console.error(
    `editor-bench: EDITOR_BENCH_KITS names ${known.join(", ")}; EDITOR_BENCH_EPS holds whole numbers above 0; EDITOR_BENCH_RUNS is a whole number above 0`,
  );
  process.exit(2);
}

const server = await createServer({
  root,
  configFile: `${root}vite.config.ts`,
  server: { middlewareMode: true, hmr: false, ws: false },
  appType: "custom",
  logLevel: "error",
});
try {
  const { runEditorBench } = await server.ssrLoadModule("/editor/testing/editorBench.ts");
  console.log(await runEditorBench({ runs, kits, epsStrokes, width: 1600, height: 1000 }));
} finally {
  await server.close();
}
