// @vitest-environment node
//
// The tool strips' extra buttons, which never close their strip, on a real
// engine.
import { beforeAll, beforeEach, describe, expect, it } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { setUnits } from "../../foundation/units";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { itemArea } from "../../editor/geometry/rings";
import { openEngine, ourFile, part, square } from "../../editor/testing/fixtures";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { applyOpenStrip, openToolStrip, runStripExtra } from "./strips";
import { activate } from "./testing/engineDouble";
import { resetWorkspace, workspaceStore } from "./workspaceStore";

const upi = 96;

beforeAll(async () => {
  await loadGeometryEngine();
});
beforeEach(() => {
  resetWorkspace();
  noticeStore.setState({ notices: [] });
  docTabsStore.setState(initialDocTabs());
  setUnits("imperial");
});

const area = (engine: EditorEngine) => itemArea(engine.items(), upi);

// A real engine's first document takes a while on a loaded machine.
const realEngine = { timeout: 30_000 };

describe("a strip's extra buttons", realEngine, () => {
  it("Edge Wrap's Reset to original takes the allowance off and leaves the strip open", async () => {
    const engine = await openEngine(ourFile(square("a", 0, 0, upi)));
    activate(engine);
    engine.setSelection([part(engine, "a")]);
    openToolStrip("overlap");
    await applyOpenStrip();
    expect(area(engine)).toBeGreaterThan(1.1);
    expect(workspaceStore.getState().strip).toBe(null);

    openToolStrip("overlap");
    const steps = engine.history.length;
    await runStripExtra("clearAll");
    expect(engine.history.length).toBe(steps + 1);
    expect(area(engine)).toBeCloseTo(1, 9);
    expect(workspaceStore.getState().strip).toBe("overlap");
    expect(workspaceStore.getState().armedButton).toBe("edge-wrap");
  });
});
