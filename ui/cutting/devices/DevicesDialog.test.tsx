import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ruDictionary } from "../../foundation/ruDictionary";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate, type TextVars } from "../../foundation/translate";
import { blanksStore } from "../../editor/blanks/blanksStore";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";

const spies = vi.hoisted(() => ({
  checkIns: [] as string[],
  catalogue: { installed: [] as string[], skipped: [], offline: false },
  catalogueCalls: [] as Array<[string[], string]>,
}));

vi.mock("../checkin/checkIn", () => ({
  plotterCheckIn: async (why: string) => void spies.checkIns.push(why),
}));

vi.mock("../drivers/catalogueUpdate", async (original) => ({
  ...(await original<typeof import("../drivers/catalogueUpdate")>()),
  updateDriversFromCatalogue: async (installed: Array<{ id: string }>, version: string) => {
    spies.catalogueCalls.push([installed.map((d) => d.id), version]);
    return spies.catalogue;
  },
}));

// Imported after the mocks are in place.
const { DevicesDialog } = await import("./DevicesDialog");
const { machineWarning, nearestOvercutMm } = await import("./MachineEditor");

const g = globalThis as Record<string, unknown>;

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

const allowed = { kind: "allowed" };
const serialDriver = (id: string, label: string, baud: number[], line: string | null = null) => ({
  id,
  label,
  vendor: "Teneth",
  problem: null,
  send_gate: allowed,
  transports: [{ kind: "serial", supported: true, baud, line }],
});
const driverRows = [
  { id: "generic-hpgl", label: "Generic HP-GL cutter", vendor: "", problem: null, send_gate: allowed, transports: [] },
  {
    id: "graphtec-ce6000",
    label: "Graphtec CE6000",
    vendor: "Graphtec",
    problem: null,
    send_gate: allowed,
    transports: [{ kind: "usb_print", supported: true, queue_match: ["ce6000"] }],
  },
  {
    id: "graphtec-fc9000",
    label: "Graphtec FC9000",
    vendor: "Graphtec",
    problem: null,
    send_gate: { kind: "calibration-only", reason: "untested" },
    transports: [{ kind: "usb_print", supported: true }],
  },
  serialDriver("teneth-a", "Teneth A", [9600, 19200], "8N1"),
  serialDriver("teneth-b", "Teneth B", [9600]),
];

/** A shop driver whose file did not load: listed with its problem and nothing else. */
const brokenDriverRow = { id: "broken-cutter", label: "broken-cutter.toml", vendor: "", problem: "line 4: expected a value", send_gate: null, transports: [] };

interface PlotHook {
  drivers: () => unknown;
  devices: () => unknown;
  unqueued?: () => unknown;
  makeQueue?: (target: string) => unknown;
}

function installPlot(over: Partial<PlotHook> = {}): PlotHook {
  const hook: PlotHook = { drivers: () => driverRows, devices: () => [], ...over };
  g.__plot = hook;
  return hook;
}

function queue(id: string, label = id, detail: string | null = null) {
  return { kind: "queue", queue: id, label, detail };
}

function machine(id: string, over: Partial<Machine> = {}): Machine {
  return {
    id,
    name: "",
    driverId: "generic-hpgl",
    destination: { kind: "queue", queue: id, detail: null },
    condition: null,
    overcutIn: 0,
    proven: null,
    ...over,
  };
}

function setMachines(machines: Machine[], activeId: string | null = machines[0]?.id ?? null): void {
  machinesStore.setState({ machines, activeId });
}

/** Lets the dialog's reads settle (the port watch's first pass included). */
async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
    if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(0);
    else await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

async function openDialog(props: { onClose?: () => void; onDiagnostics?: (text: string) => void } = {}) {
  const onClose = props.onClose ?? vi.fn();
  const view = render(<DevicesDialog onClose={onClose} onDiagnostics={props.onDiagnostics} />);
  await settle();
  return { ...view, onClose };
}

const rows = () => screen.queryAllByTestId("machine-row");
const statusOf = (row: HTMLElement) => within(row).getByTestId("machine-status").textContent;

beforeEach(() => {
  localStorage.clear();
  spies.checkIns.length = 0;
  spies.catalogueCalls.length = 0;
  spies.catalogue = { installed: [], skipped: [], offline: false };
  setMachines([]);
  blanksStore.getState().clear();
});

afterEach(() => {
  cleanup();
  clearHooks();
  vi.useRealTimers();
});

describe("opening and closing the Cutting devices dialog", () => {
  it.each([
    ["×", "devices-x"],
    ["Done", "devices-done"],
    ["the backdrop", "devices-backdrop"],
  ])("closes on %s and tells the back office at opening and closing", async (_, testId) => {
    installPlot();
    const { onClose, unmount } = await openDialog();
    expect(spies.checkIns).toEqual(["devices-open"]);
    const target = screen.getByTestId(testId);
    fireEvent.mouseDown(target);
    fireEvent.click(target);
    expect(onClose).toHaveBeenCalledTimes(1);
    unmount();
    expect(spies.checkIns).toEqual(["devices-open", "devices-close"]);
  });

  it("does not close on a press inside the dialog", async () => {
    installPlot();
    const { onClose } = await openDialog();
    fireEvent.mouseDown(screen.getByRole("dialog"));
    fireEvent.mouseDown(screen.getByText(ru("My machines")));
    expect(onClose).not.toHaveBeenCalled();
  });

  it("without a shell says so in the window's language, with empty lists, and reads nothing", async () => {
    await openDialog();
    expect(screen.getByTestId("devices-problem").textContent).toBe(
      ru("This build has no native shell behind it, so no machine can be found or driven. Measuring a job still works."),
    );
    expect(screen.getByText(ru("No plotter is set up on this computer yet — until one is, the Plot dialog has nothing to send to."))).toBeTruthy();
    expect(spies.catalogueCalls).toEqual([]);
  });

  it.each([
    [{ code: "ZEFT_PLOT_UNAVAILABLE", message: "This build of the desktop app does not carry the plotter commands yet.", subject: null }, ["This build of the desktop app does not carry the plotter commands yet."]],
    [{ code: "ZEFT_PLOT_IO", message: "  the drivers folder is unreadable  ", subject: null }, ["The list of supported models could not be read — {reason}", "the drivers folder is unreadable"]],
    ["   ", ["The list of supported models could not be read — {reason}", "no reason given"]],
    [
      { code: "ZEFT_PLOT_UNKNOWN", message: "the driver directory could not be made at /home/shop/.local/share/app.zeft.cutter/drivers: No space left on device", subject: null },
      ["The list of supported models could not be read — {reason}", null],
    ],
  ] as const)("shows a failed driver list %j in words, without its code", async (thrown, [english, reason]) => {
    const text =
      reason === undefined
        ? ru(english)
        : ru(english, {
            reason:
              reason === null
                ? ru("The folder for driver files could not be made on this computer — {why}. Make room on the disk, then try again.", { why: ru("the disk is full") })
                : reason === "no reason given"
                  ? ru(reason)
                  : reason,
          });
    installPlot({
      drivers: () => {
        throw thrown;
      },
    });
    await openDialog();
    expect(screen.getByTestId("devices-problem").textContent).toBe(text);
    // The list is empty but read: a plotter can still be added.
    expect((screen.getByTestId("devices-add") as HTMLButtonElement).disabled).toBe(false);
  });

  it("brings the drivers up to the catalogue with this version and names what arrived", async () => {
    let reads = 0;
    installPlot({ drivers: () => (reads++, driverRows) });
    spies.catalogue = { installed: ["a", "b"], skipped: [], offline: false };
    await openDialog();
    expect(spies.catalogueCalls).toEqual([[driverRows.map((d) => d.id), "1.0.76"]]);
    expect(reads).toBe(2);
    expect(screen.getByTestId("devices-problem").textContent).toBe(ru("{n} plotter driver(s) arrived from ZEFT: {ids}.", { n: 2, ids: "a, b" }));
  });

  it("keeps “Add a plotter…” disabled until the drivers are read", async () => {
    let answer: (rows: unknown) => void = () => {};
    installPlot({ drivers: () => new Promise((resolve) => (answer = resolve)) });
    await openDialog();
    expect((screen.getByTestId("devices-add") as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer(driverRows));
    await settle();
    expect((screen.getByTestId("devices-add") as HTMLButtonElement).disabled).toBe(false);
  });

  it("drops what arrives after it closed", async () => {
    let answer: (rows: unknown) => void = () => {};
    installPlot({ drivers: () => new Promise((resolve) => (answer = resolve)) });
    const errors = vi.spyOn(console, "error");
    const { unmount } = await openDialog();
    unmount();
    await act(async () => answer(driverRows));
    await settle();
    expect(spies.catalogueCalls).toEqual([]);
    expect(errors).not.toHaveBeenCalled();
  });
});

describe("the port watch", () => {
  it("sets a machine up on a queue that appears, closes the wizard and says so; the first pass sets nothing up", async () => {
    vi.useFakeTimers();
    let listed = [queue("Cutter_Old", "Cutter_Old", "socket://10.0.0.8:9100")];
    installPlot({ devices: () => listed });
    await openDialog();
    fireEvent.click(screen.getByTestId("devices-add"));
    expect(screen.getByTestId("add-machine")).toBeTruthy();
    expect(machinesStore.getState().machines).toEqual([]);

    // Nothing new: another pass sets nothing up.
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(machinesStore.getState().machines).toEqual([]);

    listed = [...listed, queue("Cutter_A", "Cutter_A", "socket://127.0.0.1:9100")];
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    await settle();
    const [added] = machinesStore.getState().machines;
    expect(added?.destination).toEqual({ kind: "queue", queue: "Cutter_A", detail: "socket://127.0.0.1:9100" });
    expect(screen.getByTestId("devices-notice").textContent).toBe(
      ru("“{queue}” was connected on its own — {why}.", { queue: "Cutter_A", why: ru("this port appeared while you were adding it") }) +
        ru("Cut the test figure below to prove the blade moves."),
    );
    expect(screen.queryByTestId("add-machine")).toBeNull();
    expect(rows()).toHaveLength(1);
  });

  it("looks again 2 s after a pass ended, failed or not, and stops when the dialog closes", async () => {
    vi.useFakeTimers();
    let reads = 0;
    installPlot({
      devices: () => {
        reads++;
        if (reads === 2) throw new Error("lpstat timed out");
        return [];
      },
    });
    const { unmount } = await openDialog();
    const atOpen = reads; // the device list and the watch's first pass
    await act(async () => vi.advanceTimersByTimeAsync(1999));
    expect(reads).toBe(atOpen);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(reads).toBe(atOpen + 1);
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    expect(reads).toBe(atOpen + 2);
    unmount();
    await act(async () => vi.advanceTimersByTimeAsync(10_000));
    expect(reads).toBe(atOpen + 2);
  });

  it("with a machine set up, shows a new port but sets nothing up", async () => {
    vi.useFakeTimers();
    setMachines([machine("Cutter_Old")]);
    let listed = [queue("Cutter_Old")];
    installPlot({ devices: () => listed });
    await openDialog();
    listed = [...listed, queue("Cutter_A", "Cutter_A", "socket://127.0.0.1:9100")];
    await act(async () => vi.advanceTimersByTimeAsync(2000));
    await settle();
    expect(machinesStore.getState().machines.map((m) => m.id)).toEqual(["Cutter_Old"]);
    expect(screen.queryByTestId("devices-notice")).toBeNull();
    fireEvent.click(screen.getByTestId("devices-add"));
    // The new port comes first in the wizard, as having appeared.
    expect(screen.getByTestId("found-hit").textContent).toContain(ru("this port appeared while you were adding it"));
  });
});

describe("the machine rows", () => {
  it("shows a serial machine's stored speed only when its driver lists it, with the line", async () => {
    setMachines([
      machine("com:/dev/ttyUSB0", { driverId: "teneth-a", destination: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: null, baud: 38400 } }),
      machine("com:/dev/ttyUSB1", { driverId: "teneth-a", destination: { kind: "queue", queue: "com:/dev/ttyUSB1", detail: null, baud: 19200 } }),
      machine("com:/dev/ttyUSB2", { driverId: "teneth-b", destination: { kind: "queue", queue: "com:/dev/ttyUSB2", detail: null } }),
    ]);
    installPlot();
    await openDialog();
    const [first, second, third] = rows();
    expect((within(first!).getByTestId("machine-baud") as HTMLSelectElement).value).toBe("9600");
    expect((within(second!).getByTestId("machine-baud") as HTMLSelectElement).value).toBe("19200");
    expect(within(first!).getByTestId("machine-where").textContent).toBe("ttyUSB0");
    expect(first!.textContent).toContain(ru(" line {line} — the plotter's serial menu must say the same", { line: "8N1" }));
    expect(within(third!).getByTestId("machine-baud-text").textContent).toBe(ru("{baud} baud", { baud: 9600 }));

    fireEvent.change(within(first!).getByTestId("machine-baud"), { target: { value: "19200" } });
    expect(machinesStore.getState().machines[0]!.destination).toEqual({ kind: "queue", queue: "com:/dev/ttyUSB0", detail: null, baud: 19200 });
  });

  it("switching to a driver without the stored speed drops it, sets the machine not proved and says so", async () => {
    setMachines([
      machine("com:/dev/ttyUSB0", {
        driverId: "teneth-a",
        proven: "2025-01-01T00:00:00Z",
        destination: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: null, baud: 19200 },
      }),
    ]);
    installPlot();
    await openDialog();
    fireEvent.change(screen.getByTestId("machine-driver"), { target: { value: "teneth-b" } });
    const [m] = machinesStore.getState().machines;
    expect(m).toMatchObject({ driverId: "teneth-b", proven: null, destination: { kind: "queue", queue: "com:/dev/ttyUSB0", detail: null } });
    expect(m!.destination).not.toHaveProperty("baud");
    expect(screen.getByTestId("machine-message").textContent).toBe(
      ru("This machine now cuts with {driver}. Its first cut proves it on this driver.", { driver: "Teneth B" }),
    );
  });

  it("switching to an untested driver keeps a listed speed and says it cuts as standard HP-GL", async () => {
    setMachines([machine("Graphtec_CE6000", { driverId: "graphtec-ce6000", proven: "legacy" })]);
    installPlot();
    await openDialog();
    const select = screen.getByTestId("machine-driver") as HTMLSelectElement;
    fireEvent.change(select, { target: { value: "graphtec-ce6000" } });
    expect(screen.queryByTestId("machine-message")).toBeNull();
    fireEvent.change(select, { target: { value: "graphtec-fc9000" } });
    expect(machinesStore.getState().machines[0]).toMatchObject({ driverId: "graphtec-fc9000", proven: null });
    expect(screen.getByTestId("machine-message").textContent).toBe(
      ru(
        "This machine is now {driver}. ZEFT has not tested that model's own driver, so it cuts as standard HP-GL — nothing to set up.",
        { driver: "Graphtec FC9000" },
      ),
    );
  });

  it.each([
    ["its own usable driver, not proved", machine("Q", { driverId: "graphtec-ce6000" }), "ready to cut — not proved on the machine yet", false],
    ["its own usable driver, proved", machine("Q", { driverId: "graphtec-ce6000", proven: "legacy" }), "ready to cut", false],
    ["an untested driver", machine("Q", { driverId: "graphtec-fc9000" }), "ready to cut — as {driver}", true],
    ["a driver not installed", machine("Q", { driverId: "vanished-cutter" }), "ready to cut — as {driver}", false],
    // The file's problem comes first, though a cut from the Cutting dialog goes out on the standard driver.
    ["a driver whose file did not load", machine("Q", { driverId: "broken-cutter" }), "this driver file is unusable", false],
    ["a file queue", machine("Q", { destination: { kind: "queue", queue: "Q", detail: "file:///dev/null" } }), "This queue writes to a file, not to a machine — a job sent here would never reach the plotter.", false],
    // As `lpstat -v` lists a queue made with `lpadmin -v file:///dev/null`.
    ["a file queue as the print system lists it", machine("Q", { destination: { kind: "queue", queue: "Q", detail: "///dev/null" } }), "This queue writes to a file, not to a machine — a job sent here would never reach the plotter.", false],
  ])("a machine with %s reads “%s”", async (_, m, status, calibrate) => {
    setMachines([m]);
    installPlot({ drivers: () => [...driverRows, brokenDriverRow] });
    await openDialog();
    const [row] = rows();
    expect(statusOf(row!)).toBe(ru(status, { driver: "Generic HP-GL cutter" }) + (calibrate ? ru("Calibrate") : ""));
  });

  it("without a usable standard driver, a machine on an unknown driver only lays out and quotes", async () => {
    setMachines([machine("Q", { driverId: "vanished-cutter" })]);
    installPlot({ drivers: () => driverRows.filter((d) => d.id !== "generic-hpgl") });
    await openDialog();
    expect(statusOf(rows()[0]!)).toBe(ru("lays out and quotes — cutting not proved yet"));
    expect((screen.getByTestId("machine-driver") as HTMLSelectElement).value).toBe("");
    expect(screen.getByText(ru("— choose the model —"))).toBeTruthy();
  });

  it("shows the file warning in place of a status, from the port as listed now", async () => {
    setMachines([machine("Cutter", { driverId: "graphtec-ce6000", proven: "legacy", destination: { kind: "queue", queue: "Cutter", detail: "usb://x" } })]);
    installPlot({ devices: () => [queue("Cutter", "Cutter", "file:///tmp/out.plt")] });
    await openDialog();
    expect(statusOf(rows()[0]!)).toBe(ru("This queue writes to a file, not to a machine — a job sent here would never reach the plotter."));
  });

  it("with one machine has nothing in the use cell; with two, “in use” and “Use this one”", async () => {
    setMachines([machine("A")]);
    installPlot();
    await openDialog();
    expect(screen.getByTestId("machine-use").textContent).toBe("");
    cleanup();

    setMachines([machine("A"), machine("B")], "A");
    await openDialog();
    const [a, b] = rows();
    expect(within(a!).getByTestId("machine-use").textContent).toBe(ru("in use"));
    fireEvent.click(within(b!).getByText(ru("Use this one")));
    expect(machinesStore.getState().activeId).toBe("B");
    fireEvent.click(within(rows()[1]!).getByText(ru("Remove")));
    expect(machinesStore.getState().machines.map((m) => m.id)).toEqual(["A"]);
    expect(machinesStore.getState().activeId).toBe("A");
  });

  it.each([
    ["32", null, ""],
    ["0", null, ""],
    ["7.6", 8, "8"],
    ["12", 12, "12"],
    ["", null, ""],
  ])("takes the condition %j as %j and shows %j once left", async (typed, stored, shown) => {
    setMachines([machine("A", { condition: 5 })]);
    installPlot();
    await openDialog();
    const input = screen.getByTestId("machine-condition") as HTMLInputElement;
    fireEvent.change(input, { target: { value: typed } });
    expect(input.value).toBe(typed);
    fireEvent.blur(input);
    expect(machinesStore.getState().machines[0]!.condition).toBe(stored);
    expect(input.value).toBe(shown);
  });

  it("takes the tool from the panel, the overcut in millimetres and the name", async () => {
    setMachines([machine("A", { overcutIn: 0.3 / 25.4 })]);
    installPlot();
    await openDialog();
    const condition = screen.getByTestId("machine-condition") as HTMLInputElement;
    expect(condition.placeholder).toBe("1");
    fireEvent.click(screen.getByTestId("machine-panel-tool"));
    expect(machinesStore.getState().machines[0]!.panelTool).toBe(true);
    expect(condition.disabled).toBe(true);
    expect(condition.placeholder).toBe(ru("panel"));

    const overcut = screen.getByTestId("machine-overcut") as HTMLSelectElement;
    expect(overcut.value).toBe("0.25");
    expect([...overcut.options].map((o) => o.textContent)).toEqual([
      ru("no overcut"),
      ru("overcut {mm} mm", { mm: "0,25" }),
      ru("overcut {mm} mm", { mm: "0,5" }),
      ru("overcut {mm} mm", { mm: "0,75" }),
      ru("overcut {mm} mm", { mm: "1" }),
    ]);
    fireEvent.change(overcut, { target: { value: "1" } });
    expect(machinesStore.getState().machines[0]!.overcutIn).toBeCloseTo(1 / 25.4, 12);
    fireEvent.change(overcut, { target: { value: "0" } });
    expect(machinesStore.getState().machines[0]!.overcutIn).toBe(0);

    const name = screen.getByTestId("machine-name") as HTMLInputElement;
    expect(name.placeholder).toBe("Generic HP-GL cutter");
    fireEvent.change(name, { target: { value: "Big one" } });
    expect(machinesStore.getState().machines[0]!.name).toBe("Big one");
  });

  it("leaves a Graphtec's condition to its panel", async () => {
    setMachines([machine("Graphtec_CE6000", { driverId: "graphtec-ce6000" })]);
    installPlot();
    await openDialog();
    expect((screen.getByTestId("machine-condition") as HTMLInputElement).placeholder).toBe(ru("panel"));
  });

  it("calibrates a machine cutting as a stand-in on the active blank, and reads the drivers again afterwards", async () => {
    blanksStore.getState().add({ widthIn: 40, heightIn: 30, atYIn: 0, origin: 4, material: "", materialRollId: null, thicknessIn: null });
    setMachines([machine("Q", { driverId: "graphtec-fc9000" })]);
    let reads = 0;
    const calibrations: unknown[] = [];
    installPlot({ drivers: () => (reads++, driverRows) });
    (g.__plot as Record<string, unknown>).calibrate = (...args: unknown[]) => (calibrations.push(args), { bytes: 1, sha256: "0", calibration: true });
    (g.__plot as Record<string, unknown>).applyCalibration = () => [];
    await openDialog();
    fireEvent.click(screen.getByText(ru("Calibrate")));
    const dialog = screen.getByText("Calibrate Graphtec FC9000");
    expect(dialog).toBeTruthy();
    expect((screen.getByTestId("calibrate-across") as HTMLInputElement).value).toBe("30.00");
    await act(async () => fireEvent.click(screen.getByTestId("calibrate-send")));
    await settle();
    fireEvent.change(screen.getByTestId("calibrate-feed-in"), { target: { value: "10" } });
    fireEvent.change(screen.getByTestId("calibrate-across-in"), { target: { value: "6" } });
    const before = reads;
    await act(async () => fireEvent.click(screen.getByTestId("calibrate-save")));
    await settle();
    expect(reads).toBe(before + 1);
    fireEvent.click(screen.getByTestId("calibrate-done"));
    expect(screen.queryByTestId("calibrate-done")).toBeNull();
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("offers Calibrate on a machine whose own driver takes only the figure and has no stand-in, and it is ready to cut after", async () => {
    // As shipped: the standard driver itself still waits for its calibration figure.
    const waiting = { kind: "calibration-only", reason: "still infers its geometry" };
    let calibrated = false;
    const rowsNow = () => driverRows.map((d) => (d.id === "generic-hpgl" && !calibrated ? { ...d, send_gate: waiting } : d));
    setMachines([machine("Net", { driverId: "generic-hpgl", destination: { kind: "tcp", host: "127.0.0.1", port: 9100 } })]);
    installPlot({ drivers: rowsNow });
    (g.__plot as Record<string, unknown>).calibrate = () => ({ bytes: 1, sha256: "0", calibration: true });
    (g.__plot as Record<string, unknown>).applyCalibration = () => ((calibrated = true), []);
    await openDialog();
    expect(statusOf(rows()[0]!)).toBe(ru("lays out and quotes — cutting not proved yet") + ru("Calibrate"));
    fireEvent.click(screen.getByTestId("machine-calibrate"));
    await act(async () => fireEvent.click(screen.getByTestId("calibrate-send")));
    await settle();
    fireEvent.change(screen.getByTestId("calibrate-feed-in"), { target: { value: "10" } });
    fireEvent.change(screen.getByTestId("calibrate-across-in"), { target: { value: "6" } });
    await act(async () => fireEvent.click(screen.getByTestId("calibrate-save")));
    await settle();
    fireEvent.click(screen.getByTestId("calibrate-done"));
    expect(statusOf(rows()[0]!)).toBe(ru("ready to cut — not proved on the machine yet"));
  });

  it("offers no Calibrate on a machine whose driver file is broken", async () => {
    setMachines([machine("Q", { driverId: "generic-hpgl" })]);
    installPlot({ drivers: () => driverRows.map((d) => (d.id === "generic-hpgl" ? { ...d, problem: "unreadable", send_gate: { kind: "calibration-only", reason: "x" } } : d)) });
    await openDialog();
    expect(statusOf(rows()[0]!)).toBe(ru("this driver file is unusable"));
    expect(screen.queryByTestId("machine-calibrate")).toBeNull();
  });

  it("puts the warnings of a port together", () => {
    const q = (queue: string, detail: string | null = null) => ({ kind: "queue" as const, queue, detail });
    expect(machineWarning({ kind: "tcp", host: "h", port: 1 }, null)).toBeNull();
    expect(machineWarning(q("Cutter", "usb://Graphtec/CE6000"), null)).toBeNull();
    expect(machineWarning(q("Cutter", "file:///x"), "usb://x")).toBeNull();
    expect(machineWarning(q("Cutter", "usb://x"), "file:///x")).toBe(
      ru("This queue writes to a file, not to a machine — a job sent here would never reach the plotter."),
    );
    expect(machineWarning(q("VersaWorks_HP_LaserJet", "usb://x"), null)).toBe(
      ru("This looks like a printer rather than a cutter — its name says “{word}”. Check the cable before cutting.", { word: "laserjet" }) +
        " " +
        ru("This queue goes through {rip}: anything printed to it, a layout map too, goes to the cutter. Keep another printer as the default.", {
          rip: "VersaWorks",
        }),
    );
    expect(nearestOvercutMm(0)).toBe(0);
    expect(nearestOvercutMm(0.6 / 25.4)).toBe(0.5);
    expect(nearestOvercutMm(2 / 25.4)).toBe(1);
  });
});

describe("the devices without a print queue", () => {
  beforeEach(() => {
    Object.defineProperty(navigator, "platform", { value: "Linux x86_64", configurable: true });
  });

  it("makes one queue at a time, says what was made, and reads the list again", async () => {
    let finish: (name: unknown) => void = () => {};
    let unqueuedReads = 0;
    const hook = installPlot({
      unqueued: () => (unqueuedReads++, [{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }, { target: "usb://Other/X", label: "Other X" }]),
      makeQueue: vi.fn(() => new Promise((resolve) => (finish = resolve))),
    });
    await openDialog();
    expect(screen.getByText(ru("These are connected but have no printer yet. A plotter needs one to be sent jobs."))).toBeTruthy();
    const buttons = screen.getAllByTestId("devices-make-queue") as HTMLButtonElement[];
    expect(buttons[0]!.title).toBe(ru("Makes a print queue for this device. On Linux this needs a user in the group “lpadmin”."));
    expect(buttons[0]!.textContent).toBe(ru("Make the printer “ZEFT plotter”"));
    const readsBefore = unqueuedReads;
    await act(async () => fireEvent.click(buttons[0]!));
    expect(buttons.map((b) => [b.textContent, b.disabled])).toEqual([
      [ru("Making…"), true],
      [ru("Make the printer “ZEFT plotter”"), true],
    ]);
    fireEvent.click(buttons[1]!);
    expect(hook.makeQueue).toHaveBeenCalledTimes(1);
    expect(hook.makeQueue).toHaveBeenCalledWith("usb://Graphtec/CE6000");
    await act(async () => finish("ZEFT_plotter"));
    await settle();
    expect(screen.getByTestId("devices-make-message").textContent).toBe(ru("The printer “{name}” was made. Choose it below.", { name: "ZEFT_plotter" }));
    expect(buttons.every((b) => !b.disabled)).toBe(true);
    expect(unqueuedReads).toBe(readsBefore + 2);
  });

  it("shows a failure's text under the list", async () => {
    installPlot({
      unqueued: () => [{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }],
      makeQueue: () => {
        throw "lpadmin: Forbidden";
      },
    });
    await openDialog();
    await act(async () => fireEvent.click(screen.getByTestId("devices-make-queue")));
    await settle();
    expect(screen.getByTestId("devices-make-message").textContent).toBe("lpadmin: Forbidden");
  });

  it.each([
    ["MacIntel", "Makes a print queue for this device. Windows asks for an administrator's permission.", true],
    ["Win32", null, false],
  ])("on %s: title %j", async (platform, title, listed) => {
    Object.defineProperty(navigator, "platform", { value: platform, configurable: true });
    installPlot({ unqueued: () => [{ target: "usb://Graphtec/CE6000", label: "Graphtec CE6000" }] });
    await openDialog();
    expect(screen.queryByTestId("devices-unqueued") !== null).toBe(listed);
    if (title !== null) expect((screen.getByTestId("devices-make-queue") as HTMLButtonElement).title).toBe(ru(title));
  });

  afterEach(() => {
    Object.defineProperty(navigator, "platform", { value: "X11; Linux x64", configurable: true });
  });
});

describe("the wizard and the report", () => {
  it("adds a plotter through the wizard: a machine without name, condition or overcut, not proved", async () => {
    installPlot({ devices: () => [queue("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000")] });
    await openDialog();
    fireEvent.click(screen.getByText(ru("Add a plotter…")));
    fireEvent.click(screen.getByText(ru("This is my plotter")));
    const [m] = machinesStore.getState().machines;
    expect(m).toMatchObject({
      name: "",
      driverId: "graphtec-ce6000",
      destination: { kind: "queue", queue: "Graphtec_CE6000", detail: "usb://Graphtec/CE6000" },
      condition: null,
      overcutIn: 0,
      proven: null,
    });
    expect(screen.queryByTestId("add-machine")).toBeNull();
    expect(screen.getByText(ru("Add a plotter…"))).toBeTruthy();
  });

  it("opens on every port when nothing looks like the plotter", async () => {
    installPlot({ devices: () => [queue("HP_LaserJet_Pro", "HP LaserJet Pro")] });
    await openDialog();
    fireEvent.click(screen.getByText(ru("Add a plotter…")));
    expect(screen.getByRole("heading", { name: ru("Ports on this computer") })).toBeTruthy();
  });

  it("hands over a report naming the machines, the ports and the last message", async () => {
    setMachines([
      machine("Graphtec_CE6000", { name: "Big one", driverId: "graphtec-ce6000" }),
      machine("m2", { driverId: "graphtec-fc9000", destination: { kind: "tcp", host: "10.0.0.5", port: 9100 } }),
    ]);
    spies.catalogue = { installed: ["graphtec-fc9000"], skipped: [], offline: false };
    installPlot({ devices: () => [queue("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000"), queue("Office")] });
    const reports: string[] = [];
    await openDialog({ onDiagnostics: (text) => reports.push(text) });
    const button = screen.getByText(ru("It is not working — send a report"));
    fireEvent.click(button);
    expect(reports).toEqual([
      ru("Setting a plotter up is not working. Machines: {machines}. Ports seen: {ports}. Last message: {problem}.", {
        machines: `Big one → Graphtec_CE6000; Graphtec FC9000 → 10.0.0.5:9100${ru(" (not proved)")}`,
        ports: "Graphtec CE6000 [usb://Graphtec/CE6000]; Office",
        problem: ru("{n} plotter driver(s) arrived from ZEFT: {ids}.", { n: 1, ids: "graphtec-fc9000" }),
      }) +
        "\n\n" +
        ru("What I was doing: "),
    ]);
  });

  it("reports nothing set up and no ports, and has no report button without a taker", async () => {
    installPlot();
    const reports: string[] = [];
    await openDialog({ onDiagnostics: (text) => reports.push(text) });
    fireEvent.click(screen.getByTestId("devices-report"));
    expect(reports[0]).toBe(
      ru("Setting a plotter up is not working. Machines: {machines}. Ports seen: {ports}. Last message: {problem}.", {
        machines: ru("none set up"),
        ports: ru("none"),
        problem: ru("none"),
      }) +
        "\n\n" +
        ru("What I was doing: "),
    );
    cleanup();
    await openDialog();
    expect(screen.queryByTestId("devices-report")).toBeNull();
  });
});
