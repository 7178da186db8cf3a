import { beforeEach, describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import {
  cutOrderWords,
  loadPlotDialogSettings,
  plotSettingsKey,
  readPlotDialogSettings,
  readStepMm,
  savePlotDialogSettings,
  segmentedCuttingStore,
  segmentedKey,
  stripLabel,
} from "./dialogSettings";

beforeEach(() => localStorage.clear());

describe("the plot dialog's settings", () => {
  it("reads the sort of an older object and writes it back without the retired keys after one change", () => {
    localStorage.setItem(plotSettingsKey, JSON.stringify({ mirror: true, sort: "vertical", weedBorder: 2, copies: 4, driverId: "summa-hpgl" }));
    expect(loadPlotDialogSettings()).toMatchObject({ sort: "vertical", copies: 4, driverId: "summa-hpgl" });
    savePlotDialogSettings({ crossCut: true });
    const stored = localStorage.getItem(plotSettingsKey)!;
    expect(stored).not.toContain("mirror");
    expect(stored).not.toContain("weedBorder");
    expect(JSON.parse(stored)).toMatchObject({ sort: "vertical", crossCut: true, copies: 4, driverId: "summa-hpgl" });
  });

  it("keeps typed copies as typed and clamps them at the next reading", () => {
    savePlotDialogSettings({ copies: 1500 });
    expect(JSON.parse(localStorage.getItem(plotSettingsKey)!).copies).toBe(1500);
    expect(loadPlotDialogSettings().copies).toBe(999);
    savePlotDialogSettings({ copies: "abc" });
    expect(JSON.parse(localStorage.getItem(plotSettingsKey)!).copies).toBe(1);
  });

  it.each([
    ["nothing", null, {}],
    ["unreadable JSON", "{nope", {}],
    ["a list", "[1]", {}],
    [
      "every field",
      JSON.stringify({
        driverId: "d",
        deviceId: "q",
        tcp: { d: { host: " 10.0.0.2 ", port: 9100 }, e: { host: "", port: 1 }, f: { host: "h", port: 70000 }, g: { host: "h", port: 1.5 } },
        copies: 0,
        crossCut: "true",
        sort: "random",
        atDrawnPosition: true,
        printOneSheet: 1,
        filmName: 7,
        acknowledged: ["a", 3, "b"],
      }),
      { driverId: "d", deviceId: "q", tcp: { d: { host: "10.0.0.2", port: 9100 } }, copies: 1, atDrawnPosition: true, acknowledged: ["a", "b"] },
    ],
  ])("reads %s by the field rules", (_, raw, changed) => {
    if (raw !== null) localStorage.setItem(plotSettingsKey, raw);
    expect(loadPlotDialogSettings()).toEqual({ ...readPlotDialogSettings({}), ...changed });
  });
});

describe("cutting strip by strip", () => {
  it.each([
    [100, 250],
    [749.6, 750],
    [5000, 2000],
    ["x", 500],
    [null, 500],
  ])("reads a strip of %s as %s mm", (raw, mm) => {
    expect(readStepMm(raw)).toBe(mm);
  });

  it("writes both fields back on every change", () => {
    segmentedCuttingStore.getState().setOn(true);
    segmentedCuttingStore.getState().setStepMm(100);
    expect(JSON.parse(localStorage.getItem(segmentedKey)!)).toEqual({ on: true, stepMm: 250 });
    expect(stripLabel(750)).toBe(translate("strips of {mm} mm", { mm: 750 }));
  });

  it("names the five cut orders in the dialog's order", () => {
    expect(cutOrderWords().map((w) => w.sort)).toEqual(["nearest", "serpentine", "horizontal", "vertical", "database"]);
    expect(cutOrderWords()[4]).toEqual({ sort: "database", label: translate("As drawn"), hint: translate("The order the parts sit in the drawing. Nothing is reordered.") });
  });
});
