// The machine's across datum as the shell hands it to the editor, with the
// real machines store and the program's own driver catalogue
// (build/tools/zeft-invoke in a fresh data folder): every shipped driver
// measures across from the top edge, so Auto Nest, Add to Blank and File →
// Print Layout all work from that edge; a shop driver declaring the centre
// gives the centre; without a machine the datum stays at the bottom.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { installInvokeBridge, makeInvokeEnvironment, type InvokeEnvironment } from "../../foundation/testing/invokeBridge";
import type { Machine } from "../../cutting/machines/machine";

vi.setConfig({ testTimeout: 60_000 });

const g = globalThis as Record<string, unknown>;
const upi = 96;
let env: InvokeEnvironment;

function machine(over: Partial<Machine> = {}): Machine {
  return {
    id: "bench",
    name: "Bench",
    driverId: "generic-hpgl",
    destination: { kind: "tcp", host: "127.0.0.1", port: 9100 },
    condition: null,
    overcutIn: 0,
    proven: null,
    ...over,
  };
}

/** A shop copy of the standard driver whose origin is the centre of the media. */
async function centreDriverToml(): Promise<string> {
  const { readFileSync } = await import("node:fs");
  const { dirname, join } = await import("node:path");
  const { fileURLToPath } = await import("node:url");
  const shipped = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../../resources/drivers/generic-hpgl.toml"), "utf8");
  const toml = shipped
    .replace(/^id = "generic-hpgl"$/m, 'id = "shop-centre"')
    .replace(/^label = .*$/m, 'label = "Centre cutter"')
    .replace(/^corner = "[a-z-]+"$/m, 'corner = "centre"');
  expect(toml).toContain('id = "shop-centre"');
  expect(toml).toContain('corner = "centre"');
  return toml;
}

beforeAll(() => {
  env = makeInvokeEnvironment();
  installInvokeBridge(env.env);
  // The print dialog of the desktop shell opens nothing here.
  const bridge = g.__zeftBridge as { invoke(name: string, args?: Record<string, unknown>): Promise<unknown> };
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = (name, args) => (name === "webview|print" ? Promise.resolve(null) : invoke(name, args));
});

afterEach(() => {
  delete g.__nest;
  delete g.__place;
  localStorage.clear();
  document.body.innerHTML = "";
});

afterAll(() => {
  delete g.__zeftBridge;
  env?.cleanup();
});

/** The shell's modules as a page load finds them, with the stored machines given. */
async function loadShell(stored: { machines: Machine[]; activeId: string | null }) {
  localStorage.clear();
  localStorage.setItem("zeft.machines.v1", JSON.stringify(stored));
  vi.resetModules();
  const { default: paper } = await import("paper");
  const { loadGeometryEngine } = await import("../../editor/geometry/clipperEngine");
  await loadGeometryEngine();
  const { EditorEngine } = await import("../../editor/engine/EditorEngine");
  const { workspaceStore } = await import("./workspaceStore");
  const { followEngineSettings, giveEngineSettings } = await import("./engineSettings");
  const { followAcrossDatum } = await import("./acrossDatum");
  const { machinesStore } = await import("../../cutting/machines/machinesStore");
  const { plotInstallDriver } = await import("../../cutting/bridge/commands");
  const { docTabsStore } = await import("../../service/documents/docTabs");
  const { printLayout } = await import("./workspaceCommands");
  const { translate } = await import("../../foundation/translate");

  const statuses: string[] = [];
  /** An engine with two 2 in × 3 in parts drawn off the film, and a 40 in × 24 in blank 10 in down. */
  function engineWithParts(tabId: string) {
    const engine = new EditorEngine({ width: 800, height: 600 }, { onStatus: (t) => statuses.push(t) });
    engine.activate();
    const content = new paper.Group();
    engine.layers.art.addChild(content);
    engine.content = content;
    for (const [name, x] of [["a", 0], ["b", 3]] as const) {
      const part = new paper.Path.Rectangle({ point: [x * upi, -20 * upi], size: [2 * upi, 3 * upi], strokeColor: "#000000" });
      part.name = name;
      content.addChild(part);
    }
    giveEngineSettings(engine);
    workspaceStore.getState().attachEngine(tabId, engine);
    return engine;
  }
  const stops = [followEngineSettings(), followAcrossDatum()];
  return {
    paper,
    workspaceStore,
    machinesStore,
    plotInstallDriver,
    docTabsStore,
    printLayout,
    translate,
    statuses,
    engineWithParts,
    stop: () => stops.forEach((stop) => stop()),
  };
}

describe("the across datum the shell gives the editor", () => {
  it("a machine on a shipped driver: top for every engine, and Auto Nest, Add to Blank and Print Layout work from the top edge", async () => {
    const shell = await loadShell({ machines: [machine()], activeId: "bench" });
    // An engine that is open before the driver list has been read.
    const early = shell.engineWithParts("t1");
    await vi.waitFor(() => expect(shell.workspaceStore.getState().acrossDatum).toBe("top"), { timeout: 30_000 });
    expect(early.acrossDatum).toBe("top");
    // A tab opened later gets it at once.
    const late = shell.engineWithParts("t2");
    expect(late.acrossDatum).toBe("top");

    const blank = { id: "b", atYIn: 10, widthIn: 40, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" as const };
    early.setBlanks([blank], "b");
    g.__nest = () => ({
      placements: [
        { id: "0", copy: 0, rotation_deg: 0, translation_in: [0, 30] },
        { id: "1", copy: 0, rotation_deg: 0, translation_in: [0, 30] },
      ],
      used_length_in: 5,
      density: 0.5,
      seconds: 0.1,
      placed: 2,
      retried: false,
      in_holes: 0,
    });
    early.selectAll();
    expect(await early.autoNest({ clearanceIn: 0 })).toBe(true);
    const joint = early.items().map((p) => p.bounds).reduce((a, b) => a.unite(b));
    // Against the blank's top edge (10 in down), not its bottom (34 in).
    expect(joint.top / upi).toBeCloseTo(10, 6);
    expect(shell.statuses.at(-1)).toContain(shell.translate("laid against the top edge — this machine measures from there"));

    const placeRequests: Array<{ across_from: string }> = [];
    late.setBlanks([blank], "b");
    g.__place = (req: { across_from: string }) => {
      placeRequests.push(req);
      return { placements: [], unplaced: [], used_length_in: 0, seconds: 0.1 };
    };
    late.selectAll();
    await late.addToBlank();
    expect(placeRequests.map((r) => r.across_from)).toEqual(["low"]);

    // File → Print Layout marks the top edge of the blank on the map.
    shell.docTabsStore.setState((s) => ({
      docs: [...s.docs, { id: "t1", kind: "document", patternId: null, title: "Hood", dirty: false, serverPatternId: null, versionId: null, versionNumber: null, savedAt: null, projectId: null, projectName: null }],
      activeId: "t1",
    }));
    await shell.printLayout();
    const map = document.querySelector("svg.pl__map")!;
    const y1 = (line: Element) => parseFloat(line.getAttribute("y1")!);
    expect([...map.querySelectorAll("line.pl__edge")].map(y1)).toEqual([10, 34]);
    const marked = y1(map.querySelector("line.pl__datum")!);
    // A hair inside the top edge.
    expect(marked).toBeGreaterThan(10);
    expect(marked).toBeLessThan(11);
    shell.stop();
  });

  it("follows the active machine, its driver and the catalogue: a driver declaring the centre gives centre, no machine gives bottom", async () => {
    const shell = await loadShell({ machines: [machine(), machine({ id: "cutter2", driverId: "shop-centre" })], activeId: "bench" });
    const engine = shell.engineWithParts("t1");
    const datum = () => shell.workspaceStore.getState().acrossDatum;
    await vi.waitFor(() => expect(datum()).toBe("top"), { timeout: 30_000 });

    // The second machine's driver is not installed yet: it cuts on the standard driver's datum once that is usable.
    shell.machinesStore.getState().setActive("cutter2");
    await vi.waitFor(() => expect(shell.workspaceStore.getState().acrossDatum).toBe("bottom"), { timeout: 30_000 });

    // Installing the driver it names is a change of the catalogue.
    await shell.plotInstallDriver(await centreDriverToml(), false);
    await vi.waitFor(() => expect(datum()).toBe("centre"), { timeout: 30_000 });
    expect(engine.acrossDatum).toBe("centre");

    // Switching the machine's driver.
    shell.machinesStore.getState().update("cutter2", { driverId: "summa-hpgl" });
    await vi.waitFor(() => expect(datum()).toBe("top"), { timeout: 30_000 });

    // No machine left.
    shell.machinesStore.getState().remove("cutter2");
    shell.machinesStore.getState().remove("bench");
    await vi.waitFor(() => expect(datum()).toBe("bottom"), { timeout: 30_000 });
    expect(engine.acrossDatum).toBe("bottom");
    shell.stop();
  });
});
