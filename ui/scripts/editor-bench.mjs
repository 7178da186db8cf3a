// Runs the editor benchmark (editor/testing/editorBench.ts) under Vite's
// module loader, so the TypeScript driver and the page's sources are read as
// the tests read them. Prints the table on standard output.
//   EDITOR_BENCH_RUNS  counted runs of each operation (default 5)
//   EDITOR_BENCH_KITS  comma-separated kits: small, medium, large (default all three)
import { fileURLToPath } from "node:url";
import { createServer } from "vite";

const root = fileURLToPath(new URL("..", import.meta.url));
const runs = Number(process.env.EDITOR_BENCH_RUNS || 5);
const kits = (process.env.EDITOR_BENCH_KITS || "small,medium,large").split(",").filter(Boolean);
const known = ["small", "medium", "large"];
const unknown = kits.filter((k) => !known.includes(k));
if (unknown.length > 0 || kits.length === 0 || !(Number.isInteger(runs) && runs > 0)) {
  console.error(`editor-bench: EDITOR_BENCH_KITS names ${known.join(", ")}; EDITOR_BENCH_RUNS is a whole number above 0`);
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
  console.log(await runEditorBench({ runs, kits, width: 1600, height: 1000 }));
} finally {
  await server.close();
}
