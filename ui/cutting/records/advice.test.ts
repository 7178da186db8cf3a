// The advice after a failed send, and the page's memories of recent sends.
import { describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { cableAdvice, halfWayAdvice, knifeModeAdvice, networkAdvice, plotErrorAdvice, printerGoneAdvice, simulationAdvice } from "./advice";
import { cutSheetMemory, sentJobMemory } from "./memories";

describe("plotErrorAdvice", () => {
  it.each([
    ["ZEFT_PLOT_WRITE_FAILED", "the plotter took nothing: after 0 of 2048 bytes", knifeModeAdvice],
    ["ZEFT_PLOT_WRITE_FAILED", "write stopped after 512 of 2048 bytes", halfWayAdvice],
    ["ZEFT_PLOT_WRITE_FAILED", "WritePrinter failed (Win32 error 1905) after 0 of 2048 bytes", printerGoneAdvice],
    ["ZEFT_PLOT_WRITE_FAILED", "Win32 error: 1801", printerGoneAdvice],
    ["ZEFT_PLOT_WRITE_FAILED", "Win32 error 19050", null],
    ["ZEFT_PLOT_WRITE_FAILED", "after 10 of 2048 bytes", halfWayAdvice],
    ["ZEFT_PLOT_WRITE_FAILED", "the port closed", null],
    ["ZEFT_PLOT_DEVICE_UNREACHABLE", "no answer from 10.0.0.5:9100 within 5 s", networkAdvice],
    ["ZEFT_PLOT_DEVICE_UNREACHABLE", "Connection refused", networkAdvice],
    ["ZEFT_PLOT_DEVICE_UNREACHABLE", "the print service REFUSED the job", networkAdvice],
    ["ZEFT_PLOT_DEVICE_UNREACHABLE", "/dev/ttyUSB0: no such device", cableAdvice],
    ["ZEFT_PLOT_SIMULATION_FAILED", "segment 12 differs", simulationAdvice],
    ["ZEFT_PLOT_TIMEOUT", "after 0 of 2048 bytes", null],
  ])("%s %j", (code, message, advice) => {
    expect(plotErrorAdvice(code, message)).toBe(advice === null ? null : translate(advice));
  });

  it("gives every advice in Russian", () => {
    for (const advice of [simulationAdvice, printerGoneAdvice, knifeModeAdvice, halfWayAdvice, networkAdvice, cableAdvice]) {
      expect(translate(advice)).not.toBe(advice);
    }
  });
});

describe("sentJobMemory", () => {
  const sent = Date.parse("2026-12-16T10:00:00Z");
  const minutes = (n: number) => sent + n * 60_000;

  it("finds a send of 59 minutes ago, not one of 61, and forgets the old one", () => {
    sentJobMemory.clear();
    sentJobMemory.record("a".repeat(64), sent);
    expect(sentJobMemory.lookup("a".repeat(64), minutes(59))).toBe(sent);
    expect(sentJobMemory.lookup("a".repeat(64), minutes(61))).toBeNull();
    expect(sentJobMemory.lookup("a".repeat(64), minutes(59))).toBeNull();
    expect(sentJobMemory.lookup("b".repeat(64), minutes(1))).toBeNull();
  });
});

describe("cutSheetMemory", () => {
  it("recalls the sheet of a record and nothing for another", () => {
    cutSheetMemory.clear();
    const sheet = {
      contours: [],
      blank: { widthIn: 10, heightIn: 5, atYIn: 0 },
      title: "Camry hood.svg",
      scopeLabel: "the parts on the blank",
      machine: null,
      material: null,
      copies: 1,
      filmSqft: 4,
      datum: null,
      system: "imperial",
    } as const;
    cutSheetMemory.remember("job-1", sheet);
    expect(cutSheetMemory.recall("job-1")).toBe(sheet);
    expect(cutSheetMemory.recall("job-2")).toBeNull();
  });
});
