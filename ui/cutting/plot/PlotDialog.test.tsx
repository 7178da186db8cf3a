import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import paper from "paper";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import { lengthShown, rollLengthShown } from "../../foundation/shownUnits";
import type { MaterialBlank } from "../../editor/blanks/materialBlank";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { loadGeometryEngine } from "../../editor/geometry/clipperEngine";
import { EditorEngine as Engine } from "../../editor/engine/EditorEngine";
import { sessionStore } from "../../service/session";
import type { PlotJob } from "../bridge/types";
import { plotSettingsKey } from "../job/dialogSettings";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import * as print from "../print";
import { PlotDialog } from "./PlotDialog";

// The real print layout, watched for the offset it is given.
vi.mock("../print", async (importOriginal) => {
  const real = await importOriginal<typeof import("../print")>();
  return { ...real, printLayoutFor: vi.fn(real.printLayoutFor) };
});

vi.setConfig({ testTimeout: 20_000 });

const upi = 96;
const blank: MaterialBlank = {
  id: "b",
  atYIn: 0,
  widthIn: 60,
  heightIn: 24,
  origin: 4,
  material: "",
  materialRollId: null,
  thicknessIn: null,
  orientation: "landscape",
};
/** A rectangle part w × h inches at (x, y) inches. */
const rect = (name: string, x: number, y: number, w: number, h: number) => ({ name, x, y, w, h });
type Rect = ReturnType<typeof rect>;

const driver = {
  id: "graphtec-ce6000",
  label: "Graphtec CE6000",
  vendor: "Graphtec",
  source: "bundled",
  problem: null,
  send_gate: { kind: "allowed" },
  transports: [{ kind: "usb_print", supported: true, queue_match: ["ce6000"] }],
};
const plotterQueue = { kind: "queue", queue: "Graphtec_CE6000", label: "Graphtec CE6000", detail: "usb://Graphtec/CE6000?serial=1" };
const pdfQueue = { kind: "queue", queue: "PDF", label: "PDF", detail: "file:///var/spool/out.pdf" };

const machine: Machine = {
  id: "m1",
  name: "Bench cutter",
  driverId: "graphtec-ce6000",
  destination: { kind: "queue", queue: "Graphtec_CE6000", detail: plotterQueue.detail },
  condition: null,
  overcutIn: 0,
  proven: null,
  pathChecked: true,
};

const reply = (feedIn = 36) => ({
  bytes_len: 100,
  sha256: "a".repeat(64),
  stats: { feed_in: feedIn, lead_in_in: 0, copy_stride_in: 0 },
  order: [],
  warnings: [],
  send_gate: { kind: "allowed" },
});

let devices: unknown[];
let previews: PlotJob[];
let answer: (job: PlotJob) => unknown;
let deviceReads: number;

beforeAll(async () => {
  await loadGeometryEngine();
});

beforeEach(() => {
  setUnits("imperial");
  localStorage.clear();
  machinesStore.setState({ machines: [machine], activeId: machine.id });
  sessionStore.setState({ legalBlocking: [] });
  devices = [plotterQueue, pdfQueue];
  previews = [];
  deviceReads = 0;
  answer = () => reply();
  (globalThis as Record<string, unknown>).__plot = {
    drivers: () => [driver],
    devices: () => {
      deviceReads += 1;
      return devices;
    },
    preview: (job: PlotJob) => {
      previews.push(job);
      return answer(job);
    },
  };
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  clearHooks();
});

function part(engine: EditorEngine, name: string): paper.Item {
  return engine.items().find((i) => i.name === name)!;
}

async function engineWith(shape: Rect, select: "all" | "none" = "all"): Promise<EditorEngine> {
  const engine = new Engine({ width: 800, height: 600 });
  engine.activate();
  const content = new paper.Group();
  engine.layers.art.addChild(content);
  engine.content = content;
  const item = new paper.Path.Rectangle({ point: [shape.x * upi, shape.y * upi], size: [shape.w * upi, shape.h * upi] });
  item.name = shape.name;
  item.strokeColor = new paper.Color("#000080");
  content.addChild(item);
  engine.setBlanks([blank], blank.id);
  if (select === "all") engine.selectAll();
  else engine.setSelection([]);
  return engine;
}

async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function open(engine: EditorEngine | null) {
  vi.useFakeTimers();
  const onClose = vi.fn();
  const onSetUp = vi.fn();
  render(<PlotDialog engine={engine} tab={{ title: "Hood", projectId: "p1" }} onClose={onClose} onSetUp={onSetUp} />);
  await settle();
  return { onClose, onSetUp };
}

const blocked = () => screen.queryByTestId("plot-blocked")?.querySelector("p")?.textContent ?? null;

describe("the preview", () => {
  it("sends one preview for three changes of the copies within 250 ms, with the last count", async () => {
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    await settle(300);
    expect(previews).toHaveLength(1);
    const measured = () => screen.getByRole("dialog").getAttribute("data-measured");
    expect(measured()).toBe("true");
    for (const copies of ["2", "3", "4"]) {
      fireEvent.change(screen.getByTestId("plot-copies"), { target: { value: copies } });
      await settle(60);
    }
    expect(previews).toHaveLength(1);
    // A job changed and not yet measured is not marked measured.
    expect(measured()).toBe("false");
    await settle(300);
    expect(previews.map((j) => j.settings.copies)).toEqual([1, 4]);
    expect(measured()).toBe("true");
    expect(blocked()).toBeNull();
    expect((screen.getByTestId("plot-cut") as HTMLButtonElement).disabled).toBe(false);
  });

  it("drops a late reply for an older job", async () => {
    const waiting: Array<(v: unknown) => void> = [];
    answer = () => new Promise((resolve) => waiting.push(resolve));
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    await settle(300);
    fireEvent.change(screen.getByTestId("plot-copies"), { target: { value: "2" } });
    await settle(300);
    expect(waiting).toHaveLength(2);
    await act(async () => waiting[1]!(reply(72)));
    await act(async () => waiting[0]!(reply(36)));
    expect(screen.getByTestId("plot-figures").textContent).toContain(rollLengthShown(2));
    expect(screen.getByTestId("plot-figures").textContent).not.toContain(rollLengthShown(1));
  });

  it("blocks with a failed preview's refusal in words, once, without its code, advising to widen the blank", async () => {
    const message =
      "the job reaches 30.00 in across and the blank says the film loaded is 24.00 in wide. Past the edge of the film the blade cuts the strip, not the job.";
    answer = () => {
      throw { code: "ZEFT_PLOT_OVER_BLANK_WIDTH", message, subject: null };
    };
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    await settle(300);
    const said = translate(
      "The job reaches {across} across the roll, and the blank says the film loaded is {width} wide. Past the edge of the film the blade cuts the strip, not the job.",
      { across: lengthShown(30, "normal"), width: lengthShown(24, "normal") },
    );
    expect(blocked()).toBe(said + translate(" If the roll really is wider than the blank says, Layout → Widen Blank to Fit sets it to what the job needs."));
    const shown = screen.getByRole("dialog").textContent ?? "";
    expect(shown).not.toContain("ZEFT_");
    expect(shown.split(said)).toHaveLength(2);
  });

  it("says the PAGE LENGTH sentence and the long lead-in at the drawn position", async () => {
    localStorage.setItem(plotSettingsKey, JSON.stringify({ atDrawnPosition: true }));
    answer = () => ({
      ...reply(),
      stats: { feed_in: 36, lead_in_in: 20, copy_stride_in: 0 },
      warnings: [{ code: "ZEFT_PLOT_OVER_PAGE_LENGTH", message: "long" }],
    });
    await open(await engineWith(rect("a", 20, 1, 4, 4)));
    await settle(300);
    expect(screen.getByTestId("plot-page-length").textContent).toBe(
      translate(
        "This job is longer than the plotter's PAGE LENGTH — it may cut only the start. Set PAGE LENGTH on the plotter's panel to its maximum first.",
      ),
    );
    expect(screen.getByTestId("plot-lead-in").textContent).toBe(
      translate("The plotter winds {len} of film before the first cut.", { len: lengthShown(20, "normal") }),
    );
  });
});

describe("what stops the cut", () => {
  it("names both legal titles that wait for acceptance", async () => {
    sessionStore.setState({ legalBlocking: ["Terms of Service", "Privacy Policy"] });
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    await settle(300);
    expect(blocked()).toBe(
      translate("{titles} have not been accepted, so nothing can be cut. Sign in again to read and accept.", {
        titles: `Terms of Service${translate(" and ")}Privacy Policy`,
      }),
    );
    expect((screen.getByTestId("plot-cut") as HTMLButtonElement).disabled).toBe(true);
  });

  it("blocks parts 2 in above the film at the drawn position, and moving them onto the film clears it", async () => {
    localStorage.setItem(plotSettingsKey, JSON.stringify({ atDrawnPosition: true }));
    const engine = await engineWith(rect("a", 1, -2, 4, 5), "none");
    await open(engine);
    await settle(300);
    expect((screen.getByTestId("plot-scope-blank") as HTMLInputElement).checked).toBe(true);
    expect(blocked()).toBe(
      translate("These parts are not on the film — they sit {distance} {where}, and a plotter cuts from the material. ", {
        distance: lengthShown(2, "normal"),
        where: translate("above the film"),
      }) + translate("Move them onto the blank and this will cut."),
    );
    const before = previews.length;
    fireEvent.click(screen.getByTestId("plot-move-onto-film"));
    await settle(300);
    expect(part(engine, "a").bounds.top).toBeGreaterThanOrEqual(-0.001);
    expect(blocked()).toBeNull();
    expect(previews.length).toBe(before + 1);
  });

  it("outside the shell says there are no drivers to list", async () => {
    clearHooks();
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    await settle(300);
    expect(blocked()).toBe(
      translate("This build has no native shell behind it, so there are no plotter drivers to list. Measuring the job still works."),
    );
  });

  it("passes a ZEFT_PLOT_UNAVAILABLE driver failure on as it is, and words any other", async () => {
    const hook = (globalThis as unknown as Record<string, Record<string, unknown>>).__plot!;
    hook.drivers = () => {
      throw { code: "ZEFT_PLOT_UNAVAILABLE", message: "No plot commands here.", subject: null };
    };
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    expect(blocked()).toBe("No plot commands here.");
    cleanup();
    hook.drivers = () => {
      throw { code: "ZEFT_PLOT_IO", message: "disk gone", subject: null };
    };
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    expect(blocked()).toBe(translate("The driver list could not be read — {message}", { message: "disk gone" }));
  });
});

describe("opening", () => {
  it.each([
    ["a selection", "selection", "all"],
    ["parts on the blank only", "blank", "none"],
  ] as const)("with %s starts on scope %s", async (_, scope, select) => {
    await open(await engineWith(rect("a", 1, 1, 4, 4), select));
    expect((screen.getByTestId(`plot-scope-${scope}`) as HTMLInputElement).checked).toBe(true);
  });

  it("starts each document's first job at 1 copy, keeps a document's own copies, and keeps the other stored choices", async () => {
    localStorage.setItem(plotSettingsKey, JSON.stringify({ copies: 5, sort: "serpentine" }));
    const first = await engineWith(rect("a", 1, 1, 4, 4));
    await open(first);
    const copies = () => (screen.getByTestId("plot-copies") as HTMLInputElement).value;
    expect(copies()).toBe("1");
    expect((screen.getByTestId("plot-sort") as HTMLSelectElement).value).toBe("serpentine");
    fireEvent.change(screen.getByTestId("plot-copies"), { target: { value: "5" } });
    await settle(300);
    expect(previews.at(-1)!.settings.copies).toBe(5);
    cleanup();
    // Another document: its first plot is one copy, however many the last one had.
    previews = [];
    await open(await engineWith(rect("b", 1, 1, 4, 4)));
    await settle(300);
    expect(copies()).toBe("1");
    expect(previews.at(-1)!.settings.copies).toBe(1);
    cleanup();
    // The first document again: its job still has its 5.
    await open(first);
    expect(copies()).toBe("5");
  });

  it("with nothing on the blank and nothing selected starts with no scope and asks what to cut", async () => {
    await open(await engineWith(rect("a", 100, 1, 4, 4), "none"));
    expect((screen.getByTestId("plot-scope-blank") as HTMLInputElement).checked).toBe(false);
    expect((screen.getByTestId("plot-scope-selection") as HTMLInputElement).checked).toBe(false);
    expect(blocked()).toBe(translate("Say what to cut — the parts on the blank, or the parts you selected."));
  });

  it("with no machine tries to set one up at once and every 2.5 s until one is", async () => {
    machinesStore.setState({ machines: [], activeId: null });
    devices = [pdfQueue];
    const { onSetUp } = await open(await engineWith(rect("a", 1, 1, 4, 4)));
    expect(screen.getByTestId("plot-looking").textContent).toContain(translate("Looking for the plotter… Switch it on and plug it in."));
    fireEvent.click(screen.getByTestId("plot-set-up"));
    expect(onSetUp).toHaveBeenCalledTimes(1);
    // The dialog's own read and the first try.
    expect(deviceReads).toBe(2);
    await settle(2400);
    expect(deviceReads).toBe(2);
    await settle(200);
    expect(deviceReads).toBe(3);
    devices = [pdfQueue, plotterQueue];
    await settle(2500);
    // The try that set it up, and the list read again for it.
    expect(deviceReads).toBe(5);
    expect(machinesStore.getState().machines.map((m) => m.destination)).toEqual([
      { kind: "queue", queue: "Graphtec_CE6000", detail: plotterQueue.detail },
    ]);
    await settle(10_000);
    expect(deviceReads).toBe(5);
    expect(screen.queryByTestId("plot-looking")).toBeNull();
    expect(blocked()).toBeNull();
  });
});

describe("watching a missing print queue", () => {
  it("stops when the queue comes back", async () => {
    devices = [pdfQueue];
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    const atOpen = deviceReads;
    await settle(300);
    expect(blocked()).toBe(
      translate("{queue} is not a print queue on this computer any more. Check it in Cut → Cutting Devices.", { queue: "Graphtec_CE6000" }),
    );
    await settle(800);
    expect(deviceReads).toBe(atOpen + 1);
    await settle(2500);
    expect(deviceReads).toBe(atOpen + 2);
    devices = [pdfQueue, plotterQueue];
    await settle(2500);
    expect(deviceReads).toBe(atOpen + 3);
    await settle(300);
    expect(blocked()).toBeNull();
    await settle(10_000);
    expect(deviceReads).toBe(atOpen + 3);
  });

  it("makes a queue that appears the machine's destination", async () => {
    devices = [pdfQueue];
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    const fresh = { kind: "queue", queue: "Cutter_2", label: "Cutter 2", detail: "usb://Unknown/Cutter?serial=9" };
    devices = [pdfQueue, fresh];
    await settle(1100);
    expect(machinesStore.getState().machines[0]!.destination).toEqual({ kind: "queue", queue: "Cutter_2", detail: fresh.detail });
    const reads = deviceReads;
    await settle(10_000);
    expect(deviceReads).toBe(reads);
  });

  it("leaves a machine the back office set up alone", async () => {
    machinesStore.setState({ machines: [{ ...machine, setByZeft: true }], activeId: machine.id });
    devices = [pdfQueue];
    await open(await engineWith(rect("a", 1, 1, 4, 4)));
    const reads = deviceReads;
    await settle(10_000);
    expect(deviceReads).toBe(reads);
  });
});

describe("locked parts and printing", () => {
  it("says how many locked parts are left out and where to unlock them", async () => {
    const engine = await engineWith(rect("a", 1, 1, 4, 4), "none");
    const locked = new paper.Path.Rectangle({ point: [8 * upi, upi], size: [2 * upi, 2 * upi] });
    locked.name = "b";
    engine.content!.addChild(locked);
    engine.selectAll();
    locked.locked = true;
    await open(engine);
    await settle(300);
    expect(screen.getByTestId("plot-locked").textContent).toBe(
      `${translate("{n} locked object(s) will not be cut.", { n: 1 })} ${translate("Arrange → Unlock Object.")}`,
    );
    expect(previews[0]!.contours).toHaveLength(1);
  });

  it.each([
    ["at the drawn position moves a selection drawn 2 in above the film onto it, as the cut does", true, rect("a", 1, -2, 4, 1), [0, 2]],
    ["at the drawn position leaves a selection on the film where it is", true, rect("a", 1, 3, 4, 1), [0, 0]],
    ["laid out moves the parts as the job does", false, rect("a", 5, 3, 4, 1), null],
  ] as Array<[string, boolean, Rect, [number, number] | null]>)("Print layout %s", async (_, drawn, shape, expected) => {
    localStorage.setItem(plotSettingsKey, JSON.stringify({ atDrawnPosition: drawn }));
    const printed = vi.mocked(print.printLayoutFor);
    printed.mockClear();
    await open(await engineWith(shape));
    await settle(300);
    expect(blocked()).toBeNull();
    fireEvent.click(screen.getByTestId("plot-print"));
    await settle();
    expect(printed).toHaveBeenCalledTimes(1);
    const [engine, , , offset] = printed.mock.calls[0]!;
    expect(offset).toBeDefined();
    const given = offset!(engine.cutGeometry("selection").contours, blank);
    const cut = previews.at(-1)!.settings.move_offset_in ?? [0, 0];
    expect(given.map((v) => Number(v.toFixed(6)))).toEqual((expected ?? cut).map((v) => Number(v.toFixed(6))));
    if (expected !== null) expect(cut.map((v) => Number(v.toFixed(6)))).toEqual(expected);
  });

  it("Print layout with no parts to cut warns that there is nothing to print", async () => {
    const engine = await engineWith(rect("a", 1, 1, 4, 4), "none");
    // A part with nothing drawn in it: in the scope, but nothing to cut or print.
    part(engine, "a").remove();
    const empty = new paper.Group();
    empty.name = "g";
    engine.content!.addChild(empty);
    engine.selectAll();
    await open(engine);
    await settle(300);
    fireEvent.click(screen.getByTestId("plot-print"));
    await settle();
    expect(noticeStore.getState().notices.map((n) => [n.text, n.kind])).toContainEqual([
      translate("There is nothing to print — no parts in this job."),
      "warn",
    ]);
  });
});
