// @vitest-environment node
// The job the builder makes from a pattern open in the editor, previewed by
// the program's own plot_preview (build/tools/zeft-invoke in a fresh data
// folder): its readers take every key, and the same editor state gives the
// same stream.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";

vi.setConfig({ testTimeout: 60_000 });

const g = globalThis as Record<string, unknown>;
let env: InvokeEnvironment;

beforeAll(() => {
  // The bridge lives on the page's window; this test runs without a page.
  g.window ??= globalThis;
  env = makeInvokeEnvironment();
  installInvokeBridge(env.env);
  vi.resetModules();
});

afterAll(() => {
  delete g.__zeftBridge;
  env?.cleanup();
});

describe("a built job through plot_preview", () => {
  it("previews without an argument refusal, and building it twice gives the same stream", async () => {
    const { loadGeometryEngine } = await import("../../editor/geometry/clipperEngine");
    const { openEngine, ourFile } = await import("../../editor/testing/fixtures");
    const { plotDrivers, plotPreview } = await import("../bridge/commands");
    const { buildPlotJob } = await import("./buildPlotJob");
    const { readPlotDialogSettings } = await import("./dialogSettings");
    await loadGeometryEngine();
    const upi = 96;
    const engine = await openEngine(
      ourFile(
        `<path id="hood" d="M${upi} ${upi}h${6 * upi}v${3 * upi}h${-6 * upi}z M${2 * upi} ${1.5 * upi}h${upi}v${upi}h${-upi}z" stroke="#000080" fill="none"/>` +
          `<path id="mirror" d="M${8 * upi} ${upi}c${upi} 0 ${2 * upi} ${upi} ${2 * upi} ${2 * upi}L${8 * upi} ${3 * upi}z" stroke="#000080" fill="none"/>`,
      ),
    );
    engine.setBlanks(
      [{ id: "b", atYIn: 0, widthIn: 40, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }],
      "b",
    );
    const drivers = await plotDrivers();
    const machine = { id: "m", name: "", driverId: "generic-hpgl", destination: { kind: "tcp" as const, host: "127.0.0.1", port: 9100 }, condition: 3, overcutIn: 0.01, proven: null };
    const build = () =>
      buildPlotJob({
        editor: engine,
        machine,
        drivers,
        settings: readPlotDialogSettings({ copies: 2, sort: "serpentine" }),
        segmented: { on: true, stepMm: 500 },
        scope: "blank",
      })!;
    const first = await plotPreview(build().job);
    const second = await plotPreview(build().job);
    expect(first.sha256).toMatch(/^[0-9a-f]{64}$/);
    expect(second.sha256).toBe(first.sha256);
    expect(first.stats.contours).toBe(6);
    expect(first.order.map((o) => o.copy).sort()).toEqual([0, 0, 0, 1, 1, 1]);
  });
});
