// The cut problem panel with the __plot hook in place of the plot commands and
// fakes for closing the record and filing the report: what it fixes on the
// machine, what it tells the operator, and what it reports.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { lowerFirst } from "../../foundation/errors";
import { noticeStore } from "../../foundation/notices";
import { ruDictionary } from "../../foundation/ruDictionary";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate } from "../../foundation/translate";
import { formatLength, setUnits } from "../../foundation/units";
import type { Machine } from "../machines/machine";
import { machinesStore } from "../machines/machinesStore";
import type { CutJob } from "../records/cutRecords";
import type { CutProblem, CutProblemFiled } from "../records/problemReport";
import { CutProblemPanel, operatorFailText, problemChoices, type CutProblemPanelProps } from "./CutProblemPanel";
import { badLengthAdvice, bladeAdvice, knifeModeAgain, nothingAdvice, stillTearsAdvice, wrongPlaceAdvice } from "./diagnosis";

const records = vi.hoisted(() => ({
  closeCutJob: vi.fn(),
  fileCutProblem: vi.fn(),
}));
vi.mock("../records/cutRecords", async (original) => ({ ...(await original<object>()), closeCutJob: records.closeCutJob }));
vi.mock("../records/problemReport", async (original) => ({ ...(await original<object>()), fileCutProblem: records.fileCutProblem }));

const g = globalThis as Record<string, unknown>;
const job: CutJob = { id: "job-7", status: "started" };
const filedOk: CutProblemFiled = { filed: true, logSent: true, error: null };

function machine(over: Partial<Machine> = {}): Machine {
  return {
    id: "m1",
    name: "Cutter in the shop",
    driverId: "generic-hpgl",
    destination: { kind: "queue", queue: "Office_Cutter", detail: "usb://Acme/Cutter" },
    condition: null,
    overcutIn: 0,
    proven: null,
    ...over,
  };
}

const drv = (id: string) => ({ id, label: id.toUpperCase(), vendor: "", problem: null, send_gate: { kind: "allowed" }, transports: [] });
const dev = (queue: string, label = queue, detail: string | null = null) => ({ kind: "queue", queue, label, detail });

/** The __plot hook: these devices and drivers, and this queue state. */
function plot(devices: unknown[], drivers: string[] = ["generic-hpgl"], queueState: unknown = { paused: false, jobs: 0 }) {
  const hook = { devices: vi.fn(() => devices), drivers: vi.fn(() => drivers.map(drv)), queueState: vi.fn(() => queueState) };
  g.__plot = hook;
  return hook;
}

function storedMachine(): Machine {
  return machinesStore.getState().machines.find((m) => m.id === "m1")!;
}

const reports = (): CutProblem[] => records.fileCutProblem.mock.calls.map((c) => c[0] as CutProblem);

/** The panel inside a dialog that forgets its record when the panel closes it. */
function Harness(props: Partial<CutProblemPanelProps>) {
  const [record, setRecord] = useState<CutJob | null>(props.record === undefined ? job : props.record);
  return (
    <CutProblemPanel
      rememberedJobId="job-7"
      bookedYards={1.5}
      currentYards={2}
      machine={machinesStore.getState().machines[0] ?? null}
      driver={{ id: "generic-hpgl", label: "Generic HP-GL" }}
      replacedDriver={null}
      scope="blank"
      title="Camry hood"
      lastSend={{ bytes: 2048, transport: "queue", delivery: "queued" }}
      sendError={null}
      intendedLengthIn={1000 / 25.4}
      blocked={false}
      sending={false}
      onCutAgain={() => {}}
      {...props}
      record={record}
      onRecordClosed={() => {
        setRecord(null);
        props.onRecordClosed?.();
      }}
    />
  );
}

function setMachine(m: Machine | null): void {
  machinesStore.setState({ machines: m ? [m] : [], activeId: m?.id ?? null });
}

const disabled = (testId: string) => (screen.getByTestId(testId) as HTMLButtonElement).disabled;
const click = (testId: string) => fireEvent.click(screen.getByTestId(testId));
const fixedText = (what: string) => `${translate("Fixed: {what}.", { what })} ${translate("You can cut again.")}`;

beforeEach(() => {
  localStorage.clear();
  setUnits("metric");
  noticeStore.getState().clear();
  records.closeCutJob.mockReset().mockImplementation(async (record: CutJob) => ({ job: record, status: "failed", error: null, queued: false }));
  records.fileCutProblem.mockReset().mockResolvedValue(filedOk);
  setMachine(machine());
  plot([dev("Office_Cutter", "Office Cutter", "usb://Acme/Cutter")]);
});

afterEach(() => {
  cleanup();
  clearHooks();
  vi.restoreAllMocks();
});

it("has a Russian entry for each of its fixed texts", () => {
  const texts = [
    ...problemChoices.map(([, label]) => label),
    nothingAdvice,
    knifeModeAgain,
    wrongPlaceAdvice,
    stillTearsAdvice,
    bladeAdvice,
    badLengthAdvice,
    "What happened?",
    "Cut logged as failed.",
    "Fixed: {what}.",
    "You can cut again.",
    "Sent. We will get back to you.",
    "Did not send — {why}",
    "Tell ZEFT",
    "Send",
    "Sending…",
    "Fix",
    "Cut again",
    "Checking…",
  ];
  expect(texts.filter((t) => !ruDictionary.has(t))).toEqual([]);
});

describe("a choice acted on", () => {
  it("offers the six choices in order", () => {
    render(<Harness />);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(
      ["The plotter did nothing", "It cut in the wrong place", "It cut a mirror image", "The size is wrong", "It cut crooked or tore the film", "Something else"].map((t) =>
        translate(t),
      ),
    );
  });

  it("“It cut a mirror image” twice: mirror on, then off, two reports, the record closed as failed once", async () => {
    const closed = vi.fn();
    render(<Harness onRecordClosed={closed} replacedDriver={{ id: "summa-s2", label: "Summa S2" }} />);
    click("cut-problem-mirrored");
    await waitFor(() => expect(reports()).toHaveLength(1));
    expect(storedMachine().mirror).toBe(true);
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(fixedText(translate("the next jobs go out mirrored across the roll")));
    expect(records.closeCutJob).toHaveBeenCalledWith(job, "failed", 1.5, operatorFailText, true);
    expect(closed).toHaveBeenCalledTimes(1);
    expect(noticeStore.getState().notices.map((n) => [n.kind, n.text])).toEqual([["warn", translate("Cut logged as failed.")]]);

    await waitFor(() => expect(disabled("cut-problem-mirrored")).toBe(false));
    click("cut-problem-mirrored");
    await waitFor(() => expect(reports()).toHaveLength(2));
    expect(storedMachine().mirror).toBeUndefined();
    expect(JSON.parse(localStorage.getItem("zeft.machines.v1")!).machines[0]).not.toHaveProperty("mirror");
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(fixedText(translate("the mirror correction is off again")));
    expect(records.closeCutJob).toHaveBeenCalledTimes(1);

    expect(reports()[0]).toEqual({
      kind: "mirrored",
      note: "",
      jobId: "job-7",
      pattern: "Camry hood",
      scope: "blank",
      machine: "Cutter in the shop",
      destination: "Office_Cutter",
      driver: "Generic HP-GL (generic-hpgl)",
      standInFor: "Summa S2",
      sent: { bytes: 2048, transport: "queue", delivery: "queued" },
      error: null,
      autoFix: "зеркало поперёк рулона включено",
    });
    expect(reports()[1]).toMatchObject({ kind: "mirrored", jobId: "job-7", autoFix: "зеркало выключено обратно" });
  });

  it("“It cut crooked or tore the film” twice: straight cuts only, then only the blade advice", async () => {
    render(<Harness />);
    click("cut-problem-torn");
    await waitFor(() => expect(reports()).toHaveLength(1));
    expect(storedMachine().straightOnly).toBe(true);
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(
      fixedText(translate("curves now go out as short straight cuts, which plotters that do not understand arcs cut cleanly")),
    );
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(stillTearsAdvice));
    expect(reports()[0]!.autoFix).toBe("«только прямые» включено");

    await waitFor(() => expect(disabled("cut-problem-torn")).toBe(false));
    click("cut-problem-torn");
    await waitFor(() => expect(reports()).toHaveLength(2));
    expect(screen.queryByTestId("cut-problem-fixed")).toBeNull();
    expect(screen.queryByTestId("cut-problem-again")).toBeNull();
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(bladeAdvice));
    expect(reports()[1]!.autoFix).toBeNull();
  });

  it("“It cut in the wrong place” gives the starting-point advice and no fix", async () => {
    render(<Harness />);
    click("cut-problem-wrong-place");
    await waitFor(() => expect(reports()).toHaveLength(1));
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(wrongPlaceAdvice));
    expect(reports()[0]).toMatchObject({ kind: "wrong-place", autoFix: null });
  });

  it("shows “Checking…” while it works, then what it found", async () => {
    let answer!: (v: CutProblemFiled) => void;
    records.closeCutJob.mockImplementation(() => new Promise(() => {}));
    render(<Harness />);
    click("cut-problem-nothing");
    expect(screen.getByTestId("cut-problem-checking").textContent).toBe(translate("Checking…"));
    expect(disabled("cut-problem-mirrored")).toBe(true);
    records.closeCutJob.mockImplementation(async (record: CutJob) => ({ job: record, status: "failed", error: null, queued: false }));
    records.fileCutProblem.mockImplementation(() => new Promise((done) => (answer = done)));
    cleanup();
    render(<Harness />);
    click("cut-problem-nothing");
    await waitFor(() => expect(screen.getByTestId("cut-problem-advice")).toBeTruthy());
    expect(screen.queryByTestId("cut-problem-checking")).toBeNull();
    await act(async () => answer(filedOk));
  });

  it("keeps the fix and says so when the report cannot be filed", async () => {
    records.fileCutProblem.mockResolvedValue({ filed: false, logSent: false, error: "No connection to the ZEFT service." });
    render(<Harness />);
    click("cut-problem-mirrored");
    await waitFor(() => expect(screen.getByTestId("cut-problem-done")).toBeTruthy());
    expect(screen.getByTestId("cut-problem-done").textContent).toBe(
      translate("Did not send — {why}", { why: lowerFirst(translate("No connection to the ZEFT service.")) }),
    );
    expect(storedMachine().mirror).toBe(true);
    expect(screen.getByTestId("cut-problem-fixed")).toBeTruthy();
  });

  it("does not claim the cut was logged when the service refused the close", async () => {
    records.closeCutJob.mockImplementation(async (record: CutJob) => ({ job: record, status: "started", error: "refused", queued: false }));
    const closed = vi.fn();
    render(<Harness onRecordClosed={closed} />);
    click("cut-problem-wrong-place");
    await waitFor(() => expect(reports()).toHaveLength(1));
    expect(closed).toHaveBeenCalledTimes(1);
    expect(noticeStore.getState().notices).toEqual([]);
  });

  it("files with the remembered id and closes nothing when the record is already gone", async () => {
    render(<Harness record={null} rememberedJobId="job-3" />);
    click("cut-problem-wrong-place");
    await waitFor(() => expect(reports()).toHaveLength(1));
    expect(records.closeCutJob).not.toHaveBeenCalled();
    expect(reports()[0]!.jobId).toBe("job-3");
  });

  it("“Cut again” after a fix, disabled while the dialog is blocked or sending", async () => {
    const again = vi.fn();
    const { rerender } = render(<Harness onCutAgain={again} blocked />);
    click("cut-problem-mirrored");
    await waitFor(() => expect(screen.getByTestId("cut-problem-again")).toBeTruthy());
    expect(screen.getByTestId("cut-problem-again").textContent).toBe(translate("Cut again"));
    expect(disabled("cut-problem-again")).toBe(true);
    rerender(<Harness onCutAgain={again} sending />);
    expect(disabled("cut-problem-again")).toBe(true);
    rerender(<Harness onCutAgain={again} />);
    click("cut-problem-again");
    expect(again).toHaveBeenCalledTimes(1);
  });
});

describe("the size is wrong", () => {
  const measure = async (text: string, how: "click" | "enter" = "click") => {
    click("cut-problem-wrong-size");
    fireEvent.change(screen.getByTestId("cut-problem-measured"), { target: { value: text } });
    if (how === "enter") fireEvent.keyDown(screen.getByTestId("cut-problem-measured"), { key: "Enter" });
    else click("cut-problem-fix");
  };

  it("1010 mm for 1000 mm on scale 1 stores 0.9901 and sends the next jobs -1,0 % to size", async () => {
    render(<Harness />);
    expect(screen.queryByTestId("cut-problem-measured")).toBeNull();
    click("cut-problem-wrong-size");
    expect(screen.getByText(translate("Along the roll it should be {length}. How much came out?", { length: formatLength(1000 / 25.4, "normal") }))).toBeTruthy();
    expect(disabled("cut-problem-fix")).toBe(true);
    expect(records.closeCutJob).not.toHaveBeenCalled();
    await measure("1010 mm", "enter");
    await waitFor(() => expect(reports()).toHaveLength(1));
    expect(storedMachine().scale).toBe(0.9901);
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(fixedText(translate("the next jobs are sent {pct} % to size", { pct: "-1,0" })));
    expect(records.closeCutJob).toHaveBeenCalledWith(job, "failed", 1.5, operatorFailText, true);
    expect(reports()[0]).toMatchObject({
      kind: "wrong-size",
      autoFix: "масштаб 0.9901 (был 1); должно быть 1000.0 mm, получилось 1010.0 mm",
    });

    // The same measurement is not applied twice; measuring again starts from the new scale.
    fireEvent.keyDown(screen.getByTestId("cut-problem-measured"), { key: "Enter" });
    expect(disabled("cut-problem-fix")).toBe(true);
    await act(async () => {});
    expect(storedMachine().scale).toBe(0.9901);
    expect(reports()).toHaveLength(1);
    await measure("1000 mm");
    await waitFor(() => expect(reports()).toHaveLength(2));
    expect(reports()[1]!.autoFix).toBe("масштаб 0.9901 (был 0.9901); должно быть 1000.0 mm, получилось 1000.0 mm");
    expect(records.closeCutJob).toHaveBeenCalledTimes(1);
  });

  it("a scale that comes back within 0.000001 of 1 is dropped", async () => {
    setMachine(machine({ scale: 1.01 }));
    render(<Harness />);
    await measure("1010");
    await waitFor(() => expect(reports()).toHaveLength(1));
    expect(storedMachine().scale).toBeUndefined();
    expect(reports()[0]!.autoFix).toBe("масштаб 1 (был 1.01); должно быть 1000.0 mm, получилось 1010.0 mm");
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(fixedText(translate("the next jobs are sent {pct} % to size", { pct: "-1,0" })));
  });

  it.each([
    ["a text that is no length", "abc", 1000 / 25.4],
    ["a scale out of range", "6000 mm", 1000 / 25.4],
    ["an unknown expected length", "1010 mm", null],
  ])("%s gives the advice and changes nothing", async (_what, text, expected) => {
    render(<Harness intendedLengthIn={expected} />);
    await measure(text);
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(badLengthAdvice));
    if (expected === null) expect(screen.getByText(translate("How long did it come out along the roll?"))).toBeTruthy();
    expect(storedMachine().scale).toBeUndefined();
    expect(records.closeCutJob).not.toHaveBeenCalled();
    expect(records.fileCutProblem).not.toHaveBeenCalled();
  });
});

describe("something else", () => {
  it("cannot send “ok”, sends “it skipped” and says it was sent", async () => {
    render(<Harness />);
    click("cut-problem-other");
    const note = screen.getByTestId("cut-problem-note") as HTMLTextAreaElement;
    expect(note.placeholder).toBe(translate("What happened?"));
    fireEvent.change(note, { target: { value: "  ok  " } });
    expect(disabled("cut-problem-send")).toBe(true);
    fireEvent.change(note, { target: { value: "it skipped" } });
    expect(screen.getByTestId("cut-problem-send").textContent).toBe(translate("Send"));
    click("cut-problem-send");
    await waitFor(() => expect(screen.getByTestId("cut-problem-done").textContent).toBe(translate("Sent. We will get back to you.")));
    expect(reports()).toEqual([expect.objectContaining({ kind: "other", note: "it skipped", error: null, autoFix: null })]);
    expect(records.closeCutJob).toHaveBeenCalledTimes(1);
  });

  it("shows “Sending…” while the report goes", async () => {
    records.fileCutProblem.mockImplementation(() => new Promise(() => {}));
    render(<Harness />);
    click("cut-problem-other");
    fireEvent.change(screen.getByTestId("cut-problem-note"), { target: { value: "it skipped" } });
    click("cut-problem-send");
    await waitFor(() => expect(screen.getByTestId("cut-problem-send").textContent).toBe(translate("Sending…")));
    expect(disabled("cut-problem-send")).toBe(true);
  });
});

describe("the plotter did nothing", () => {
  const run = async () => {
    render(<Harness />);
    click("cut-problem-nothing");
    await waitFor(() => expect(reports()).toHaveLength(1));
    return reports()[0]!;
  };

  it("moves a Summa on direct USB from HP-GL to DM/PL when that driver is installed", async () => {
    setMachine(machine({ name: "", driverId: "summa-hpgl", destination: { kind: "queue", queue: "usb:vid_099f&pid_0001", detail: null } }));
    plot([dev("usb:vid_099f&pid_0001", "Summa S One")], ["summa-hpgl", "summa-dmpl"]);
    const report = await run();
    expect(storedMachine().driverId).toBe("summa-dmpl");
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(fixedText(translate("the Summa is now sent the job in its other language")));
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(nothingAdvice));
    expect(report.autoFix).toBe("Summa: драйвер summa-dmpl");
  });

  it("leaves a Summa alone when its other driver is not installed", async () => {
    setMachine(machine({ driverId: "summa-hpgl", destination: { kind: "queue", queue: "usb:vid_099f&pid_0001", detail: null } }));
    plot([dev("usb:vid_099f&pid_0001", "Summa S One")], ["summa-hpgl"]);
    await run();
    expect(storedMachine().driverId).toBe("summa-hpgl");
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(nothingAdvice));
  });

  const board = dev("XILI_Cutter", "Cutter", "usb://xili/cutter?serial=7");

  it("moves a machine to its one STM32 board: the driver, straight cuts only and that queue", async () => {
    plot([dev("Office_Cutter", "Office Cutter", "usb://Acme/Cutter"), board], ["generic-hpgl", "stm32-hpgl"]);
    const report = await run();
    expect(storedMachine()).toMatchObject({ driverId: "stm32-hpgl", straightOnly: true, destination: { kind: "queue", queue: "XILI_Cutter", detail: board.detail } });
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(
      fixedText(translate("the plotter is now on the driver for its STM32 board, over direct USB")),
    );
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(knifeModeAgain));
    expect(report.autoFix).toBe("плата STM32: драйвер stm32-hpgl, прямой USB");
  });

  it.each([
    ["a machine the back office set up", { setByZeft: true as const }, [board], ["generic-hpgl", "stm32-hpgl"]],
    ["two boards", {}, [board, dev("XILI_2", "Cutter 2", "usb://xili/second")], ["generic-hpgl", "stm32-hpgl"]],
    ["the board's driver not installed", {}, [board], ["generic-hpgl"]],
  ])("does not move %s to an STM32 board", async (_what, over, boards, drivers) => {
    setMachine(machine(over));
    plot([dev("Office_Cutter", "Office Cutter", "usb://Acme/Cutter"), ...boards], drivers);
    await run();
    expect(storedMachine().driverId).toBe("generic-hpgl");
    expect(storedMachine().straightOnly).toBeUndefined();
  });

  it("re-points the machine to a queue named for ZEFT", async () => {
    plot([dev("Office_Cutter", "Office Cutter", "usb://Acme/Cutter"), dev("ZEFT_Cutter", "ZEFT Cutter", "usb://Acme/Cutter?serial=2")]);
    const report = await run();
    expect(storedMachine().destination).toEqual({ kind: "queue", queue: "ZEFT_Cutter", detail: "usb://Acme/Cutter?serial=2" });
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(fixedText(translate("the plotter is now reached through “{port}”", { port: "ZEFT Cutter" })));
    expect(screen.queryByTestId("cut-problem-advice")).toBeNull();
    expect(report.autoFix).toBe("подключение переключено на «ZEFT Cutter»");
  });

  it("does not re-point to the only other port when it is not direct USB", async () => {
    const hook = plot([dev("Office_Cutter", "Office Cutter", "usb://Acme/Cutter"), dev("Cutter_2", "Cutter 2")]);
    await run();
    expect(storedMachine().destination).toMatchObject({ queue: "Office_Cutter" });
    expect(hook.queueState).toHaveBeenCalledWith("Office_Cutter");
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(nothingAdvice));
  });

  it("gives the queue's advice when the print system reports it paused", async () => {
    plot([dev("Office_Cutter", "Office Cutter", "usb://Acme/Cutter")], ["generic-hpgl"], { paused: true, jobs: 1 });
    const report = await run();
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(
      translate(
        "The print system reports this plotter's queue as paused, so the job is waiting in it. Resume the queue in the system's printer settings and it goes out on its own.",
      ),
    );
    expect(screen.queryByTestId("cut-problem-fixed")).toBeNull();
    expect(report.autoFix).toBeNull();
  });

  it.each([
    ["without a machine", () => setMachine(null)],
    ["outside the desktop shell", () => clearHooks()],
    ["when the devices cannot be read", () => plot([])!.devices.mockImplementation(() => {
      throw { code: "ZEFT_PLOT_INTERNAL", message: "lpstat failed" };
    })],
  ])("keeps the default advice %s", async (_what, arrange) => {
    arrange();
    await run();
    expect(screen.getByTestId("cut-problem-advice").textContent).toBe(translate(nothingAdvice));
    expect(screen.queryByTestId("cut-problem-fixed")).toBeNull();
  });
});

describe("after a failed send", () => {
  const failed = "ZEFT_PLOT_WRITE_FAILED: after 0 of 2048 bytes";

  it("offers “Tell ZEFT”, which files the send's error without the send, and says it was sent", async () => {
    render(<Harness record={null} sendError={failed} failedSend={{ fixed: null }} />);
    expect(screen.queryByTestId("cut-problem-nothing")).toBeNull();
    expect(screen.getByTestId("cut-problem-error").textContent).toBe(failed);
    expect(screen.getByTestId("cut-problem-tell").textContent).toBe(translate("Tell ZEFT"));
    click("cut-problem-tell");
    await waitFor(() => expect(screen.getByTestId("cut-problem-done").textContent).toBe(translate("Sent. We will get back to you.")));
    expect(screen.queryByTestId("cut-problem-tell")).toBeNull();
    expect(reports()).toEqual([expect.objectContaining({ kind: "send-failed", jobId: "job-7", error: failed, sent: null })]);
    expect(records.closeCutJob).not.toHaveBeenCalled();
  });

  it("shows the dialog's fix with “Cut again” and no “Tell ZEFT”", () => {
    const fix = translate("the plotter is now reached through “{port}”", { port: "ZEFT Cutter" });
    render(<Harness record={null} sendError={failed} failedSend={{ fixed: fix }} />);
    expect(screen.getByTestId("cut-problem-fixed").textContent).toBe(fixedText(fix));
    expect(screen.queryByTestId("cut-problem-tell")).toBeNull();
    expect(disabled("cut-problem-again")).toBe(false);
  });
});
