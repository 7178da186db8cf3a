import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { setUnits } from "../../foundation/units";
import type { Machine } from "../machines/machine";
import { CalibrateDialog, type CalibrateBlank, type CalibrateDialogProps } from "./CalibrateDialog";

const machine: Machine = {
  id: "m1",
  name: "Bench cutter",
  driverId: "generic-hpgl",
  destination: { kind: "tcp", host: "10.0.0.5", port: 9100 },
  condition: null,
  overcutIn: 0,
  proven: null,
};
const driver = { id: "generic-hpgl", label: "Generic HP-GL cutter", revision: 1, flipAcross: false };

let calibrations: unknown[][];
let applied: unknown[];
let cutFailure: unknown;
let saveFailure: unknown;
let notes: string[];

beforeEach(() => {
  setUnits("imperial");
  calibrations = [];
  applied = [];
  cutFailure = null;
  saveFailure = null;
  notes = ["The origin corner is now lower-right."];
  (globalThis as Record<string, unknown>).__plot = {
    calibrate: (...args: unknown[]) => {
      calibrations.push(args);
      if (cutFailure !== null) throw cutFailure;
      return { bytes: 120, sha256: "ab".repeat(32), calibration: true };
    },
    applyCalibration: (record: unknown) => {
      applied.push(record);
      if (saveFailure !== null) throw saveFailure;
      return notes;
    },
  };
});

afterEach(() => {
  cleanup();
  clearHooks();
  setUnits("imperial");
});

function open(props: Partial<CalibrateDialogProps> = {}) {
  const onDone = vi.fn();
  const onClose = vi.fn();
  render(<CalibrateDialog machine={machine} driver={driver} blank={null} onDone={onDone} onClose={onClose} {...props} />);
  return { onDone, onClose };
}

/** A control by test id, with the members the cases read (value, disabled, selectedOptions). */
const byId = (id: string) => screen.getByTestId(id) as HTMLElement & { value: string; disabled: boolean; selectedOptions: HTMLCollectionOf<HTMLOptionElement> };
const shown = (id: string) => screen.queryByTestId(id) !== null;

async function click(id: string): Promise<void> {
  await act(async () => {
    fireEvent.click(byId(id));
  });
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function type(id: string, text: string): void {
  fireEvent.change(byId(id), { target: { value: text } });
}

async function cutAndMeasure(feed = "10.02", across = "5.98"): Promise<void> {
  await click("calibrate-send");
  type("calibrate-feed-in", feed);
  type("calibrate-across-in", across);
}

describe("the cut step", () => {
  it("names the machine after the English word Calibrate and reads the roll width in inches", () => {
    open();
    const dialog = screen.getByRole("dialog", { name: "Calibrate" });
    expect(dialog.querySelector(".dlg__title")?.textContent).toBe("Calibrate Bench cutter");
    expect(byId("calibrate-across").value).toBe("58.00");
    expect(screen.getByText("Ширина рулона, in")).toBeTruthy();
    expect(dialog.textContent).toContain("фигуру 10.0\u00a0×\u00a06.0\u00a0in");
  });

  it.each([
    ["imperial", "9.99", false],
    ["imperial", "10", true],
    ["metric", "254", true],
    ["metric", "253", false],
    ["imperial", "1.5 m", true],
    ["metric", "9 in", false],
    ["imperial", "wide", false],
  ] as const)("in %s units, %s %s the cut", (units, text, enabled) => {
    setUnits(units);
    open();
    type("calibrate-across", text);
    expect(byId("calibrate-send").disabled).toBe(!enabled);
    expect(shown("calibrate-narrow")).toBe(!enabled);
  });

  it("shows the narrow warning with the figure's width in the current unit", () => {
    setUnits("metric");
    open();
    type("calibrate-across", "200");
    expect(byId("calibrate-narrow").textContent).toBe("Фигура шириной 152 mm поперёк рулона, и по бокам от неё нужен запас.");
  });

  it("reads a typed unit over the current one, and sends a length in metres as inches", async () => {
    open();
    type("calibrate-across", "1.5 m");
    await click("calibrate-send");
    expect(calibrations[0]![1]).toEqual({ width_in: 18, height_in: 1500 / 25.4, at_y_in: 0 });
  });

  it("with no blank starts at 58 in and sends 18 in along the roll at 0", async () => {
    open();
    await click("calibrate-send");
    expect(calibrations).toEqual([["generic-hpgl", { width_in: 18, height_in: 58, at_y_in: 0 }, { kind: "tcp", host: "10.0.0.5", port: 9100 }]]);
    expect(shown("calibrate-feed-in")).toBe(true);
  });

  it.each([
    [{ widthIn: 30, heightIn: 24, atYIn: 15 }, { width_in: 30, height_in: 24, at_y_in: 15 }, "24.00"],
    [{ widthIn: 12, heightIn: 0, atYIn: 2 }, { width_in: 18, height_in: 58, at_y_in: 2 }, "58.00"],
  ] as Array<[CalibrateBlank, object, string]>)("sends a blank of %o as %o", async (blank, sent, shownWidth) => {
    open({ blank });
    expect(byId("calibrate-across").value).toBe(shownWidth);
    await click("calibrate-send");
    expect(calibrations[0]![1]).toEqual(sent);
  });

  it("stays on the cut step with the failure's text", async () => {
    cutFailure = { code: "ZEFT_PLOT_TRANSPORT_UNDECLARED", message: "`generic-hpgl` declares no tcp_raw transport.", subject: "generic-hpgl" };
    open();
    await click("calibrate-send");
    expect(byId("calibrate-problem").textContent).toBe("`generic-hpgl` declares no tcp_raw transport.");
    expect(shown("calibrate-send")).toBe(true);
    expect(shown("calibrate-busy")).toBe(false);
  });

  it("says it is cutting while the figure goes out, with both buttons' rules", async () => {
    let finish: (v: unknown) => void = () => {};
    (globalThis as unknown as Record<string, Record<string, unknown>>).__plot!.calibrate = () => new Promise((resolve) => (finish = resolve));
    open();
    await click("calibrate-send");
    expect(byId("calibrate-busy").textContent).toBe("Cutting the figure…");
    expect(byId("calibrate-send").disabled).toBe(true);
    await act(async () => finish({ bytes: 1 }));
    expect(shown("calibrate-busy")).toBe(false);
    expect(shown("calibrate-save")).toBe(true);
  });

  it("closes on Cancel without cutting", async () => {
    const { onClose } = open();
    await click("calibrate-cancel");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(calibrations).toEqual([]);
  });
});

describe("the measuring step", () => {
  it("starts the across choice at the far edge for a driver that flips across", async () => {
    open({ driver: { ...driver, flipAcross: true } });
    await click("calibrate-send");
    expect(byId("calibrate-notch-across").value).toBe("far");
    expect(byId("calibrate-notch-across").selectedOptions[0]!.textContent).toBe("дальнего края плёнки");
    expect(byId("calibrate-notch-feed").value).toBe("near");
  });

  it.each([
    ["", "6", false],
    ["10", "", false],
    ["10", "0", false],
    ["ten", "6", false],
    ["-10", "6", false],
    ["10", "6", true],
    ["254 mm", "152.4mm", true],
  ])("enables saving for %j and %j: %s", async (feed, across, enabled) => {
    open();
    await cutAndMeasure(feed, across);
    expect(byId("calibrate-save").disabled).toBe(!enabled);
  });

  it("sends exactly the nine keys with today's UTC date", async () => {
    const { onDone } = open();
    await cutAndMeasure("10.02", "152 mm");
    fireEvent.change(byId("calibrate-notch-feed"), { target: { value: "far" } });
    await click("calibrate-save");
    expect(applied).toEqual([
      {
        schema: 1,
        driver_id: "generic-hpgl",
        driver_revision: 1,
        measured_on: new Date().toISOString().slice(0, 10),
        measured_feed_in: 10.02,
        measured_across_in: 152 / 25.4,
        notch_feed_end: true,
        notch_across_far: false,
        note: "measured on Bench cutter",
      },
    ]);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("names the driver in the note of a machine without a name", async () => {
    open({ machine: { ...machine, name: "  " } });
    expect(screen.getByRole("dialog").querySelector(".dlg__title")?.textContent).toBe("Calibrate Generic HP-GL cutter");
    await cutAndMeasure();
    await click("calibrate-save");
    expect((applied[0] as { note: string }).note).toBe("measured on Generic HP-GL cutter");
  });

  it("keeps both lengths and both choices after a refused save", async () => {
    saveFailure = { code: "ZEFT_PLOT_CALIBRATION_REFUSED", message: "the measurements do not settle the machine", subject: "generic-hpgl" };
    const { onDone } = open();
    await cutAndMeasure("10.5", "6.25");
    fireEvent.change(byId("calibrate-notch-feed"), { target: { value: "far" } });
    fireEvent.change(byId("calibrate-notch-across"), { target: { value: "far" } });
    await click("calibrate-save");
    expect(byId("calibrate-problem").textContent).toBe("the measurements do not settle the machine");
    expect([byId("calibrate-feed-in").value, byId("calibrate-across-in").value]).toEqual(["10.5", "6.25"]);
    expect([byId("calibrate-notch-feed").value, byId("calibrate-notch-across").value]).toEqual(["far", "far"]);
    expect(onDone).not.toHaveBeenCalled();
    expect(byId("calibrate-save").disabled).toBe(false);
  });
});

describe("the saved step", () => {
  it("lists the notes, and Done closes", async () => {
    const { onClose } = open();
    await cutAndMeasure();
    await click("calibrate-save");
    expect(screen.getByRole("dialog").textContent).toContain("Сохранено. Generic HP-GL cutter откалиброван на этом компьютере и теперь может резать.");
    expect([...byId("calibrate-notes").querySelectorAll("li")].map((li) => li.textContent)).toEqual(["The origin corner is now lower-right."]);
    await click("calibrate-done");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("shows no list without notes", async () => {
    notes = [];
    open();
    await cutAndMeasure();
    await click("calibrate-save");
    expect(shown("calibrate-done")).toBe(true);
    expect(shown("calibrate-notes")).toBe(false);
  });
});
