import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { fillStore } from "../../foundation/switches";
import { translate } from "../../foundation/translate";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import * as tracing from "../../editor/trace/tracePhoto";
import { PartColourDialog } from "./PartColourDialog";
import { partColours } from "./partColours";
import { runCommand } from "./runCommand";
import { changeStripValue } from "./strips";
import { activate, engineDouble } from "./testing/engineDouble";
import { placeChosenPhoto } from "./tracePhoto";
import { resetWorkspace, workspaceStore } from "./workspaceStore";

const notices = () => noticeStore.getState().notices.map((n) => ({ kind: n.kind, text: n.text }));
const ws = () => workspaceStore.getState();

beforeEach(() => {
  resetWorkspace();
  noticeStore.setState({ notices: [] });
  docTabsStore.setState(initialDocTabs());
  fillStore.getState().set(false);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("Place Photo for Tracing", () => {
  it("a text file is reported as not a photo, for the action, and nothing is placed", async () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    await placeChosenPhoto(new File(["just some words"], "notes.txt", { type: "text/plain" }));
    expect(calls.filter((c) => c[0] === "placeTracePhoto")).toEqual([]);
    expect(notices()).toHaveLength(1);
    expect(notices()[0]!.text).toBe(
      `${translate("Place Photo for Tracing")} — ${translate("That file is not a photo this program can read (JPG or PNG).").replace(/^./, (c) => c.toLowerCase())}`,
    );
    expect(ws().strip).toBe(null);
  });

  it("a photo is placed and the trace strip opens at its threshold, previewing every change and staying open", async () => {
    const image = {} as HTMLImageElement;
    vi.spyOn(tracing, "loadTraceImage").mockResolvedValue(image);
    const history: unknown[] = [];
    const { engine, calls } = engineDouble({
      history,
      tracePhoto: {},
      placeTracePhoto: () => 97,
      traceMaskRuns: () => ({ runs: [0, 4], width: 2, height: 2 }),
      traceImage: async () => [{ path: "M0 0", x: 0, y: 0 }],
      commitTrace: () => history.push({}),
    });
    activate(engine);
    await placeChosenPhoto(new File(["x"], "part.png", { type: "image/png" }));
    expect(calls[0]).toEqual(["placeTracePhoto", image]);
    expect([ws().strip, ws().stripValues.threshold]).toEqual(["trace", "97"]);
    expect(calls).toContainEqual(["previewTraceMask", 97, "auto"]);
    await changeStripValue("threshold", "140");
    await changeStripValue("bg", "dark");
    expect(calls.filter((c) => c[0] === "previewTraceMask").slice(-2)).toEqual([
      ["previewTraceMask", 140, "auto"],
      ["previewTraceMask", 140, "dark"],
    ]);
    const { applyOpenStrip } = await import("./strips");
    await applyOpenStrip();
    expect(calls).toContainEqual(["traceMaskRuns", 140, "dark"]);
    expect(history).toHaveLength(1);
    expect(ws().strip).toBe("trace");
    await runCommand("file.removePhoto");
    expect(calls).toContainEqual(["clearTracePhoto"]);
    expect(ws().strip).toBe(null);
  });

  it("without a document the chooser is not offered", async () => {
    await runCommand("file.placePhoto");
    expect(notices()).toEqual([{ kind: "warn", text: translate("Place Photo for Tracing") + translate(" — no document open.") }]);
  });
});

describe("the Part Colour dialog", () => {
  const swatches = () => [...document.querySelectorAll<HTMLButtonElement>(".partcolour__swatch")];
  const swatch = (colour: string) => document.querySelector<HTMLButtonElement>(`.partcolour__swatch[aria-label="${colour}"]`)!;
  const noColour = () => document.querySelector<HTMLButtonElement>(".partcolour__none")!;

  it("without a document says so, with every colour disabled", () => {
    render(<PartColourDialog onClose={() => {}} />);
    expect(screen.getByRole("status").textContent).toBe(translate("No document open."));
    expect(swatches()).toHaveLength(200);
    expect(swatches().every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });

  it("without a selection explains why nothing can be painted", () => {
    activate(engineDouble().engine);
    render(<PartColourDialog onClose={() => {}} />);
    expect(screen.getByRole("status").textContent).toBe(
      translate("Nothing is selected. Pick an object on the canvas first — a colour with nothing to land on would change nothing."),
    );
    expect([noColour().textContent, noColour().disabled]).toEqual([translate("No colour"), true]);
  });

  it("paints the line on a click, the fill while fill shows, and the line on a right click", () => {
    const { engine, calls } = engineDouble();
    activate(engine);
    ws().setStats({ ...ws().stats, selected: 2 });
    const onClose = vi.fn();
    render(<PartColourDialog onClose={onClose} />);
    fireEvent.click(swatch(partColours[7]!));
    fillStore.getState().set(true);
    fireEvent.click(swatch(partColours[8]!));
    fireEvent.contextMenu(swatch(partColours[9]!));
    fireEvent.click(noColour());
    expect(calls).toEqual([
      ["setPartColour", partColours[7]],
      ["setPartFillColour", partColours[8]],
      ["setPartColour", partColours[9]],
      ["setPartFillColour", null],
    ]);
    fireEvent.click(document.querySelector<HTMLButtonElement>(".dlg__foot .btn")!);
    expect(onClose).toHaveBeenCalled();
  });
});
