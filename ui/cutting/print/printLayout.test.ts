import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import type { Contour } from "../bridge/types";
import { readDefaultPrinter } from "./defaultPrinter";
import { printOrientationKey, printOrientationStore } from "./orientation";
import { computePrintLayout } from "./layout";
import { contourPathData, mapPage } from "./pages";
import { layoutSentNotice, printLayoutFor, printNestLayout, type PrintLayoutEditor, type PrintSheet } from "./printLayout";

const g = globalThis as Record<string, unknown>;

function rect(id: string, x0: number, y0: number, x1: number, y1: number): Contour {
  return {
    id,
    colour: "#000000",
    closed: true,
    points: [
      [x0, y0],
      [x1, y0],
      [x1, y1],
      [x0, y1],
    ],
  };
}

/** Three parts over 200.4 in of a 60 in roll: two landscape map pages. */
function sheet(extra: Partial<PrintSheet> = {}): PrintSheet {
  return {
    contours: [rect("1", 0, 2, 10, 20), rect("2.0", 80, 2, 120, 50), rect("2.1", 85, 5, 90, 8), rect("3", 160, 10, 200, 30)],
    blank: { widthIn: 240, heightIn: 60, atYIn: 0 },
    title: "Camry 2024 — full front",
    scopeLabel: "whole blank",
    machine: "Office cutter",
    material: "60 in roll",
    copies: 2,
    filmSqft: 12.5,
    datum: "bottom",
    system: "imperial",
    ...extra,
  };
}

let logs: { info: string[]; warn: string[]; error: string[] };
let printSpy: ReturnType<typeof vi.fn>;

beforeEach(() => {
  logs = { info: [], warn: [], error: [] };
  for (const level of ["info", "warn", "error"] as const) {
    vi.spyOn(console, level).mockImplementation((line: string) => void logs[level].push(line));
  }
  printSpy = vi.fn();
  window.print = printSpy as unknown as typeof window.print;
});

afterEach(async () => {
  vi.restoreAllMocks();
  delete g.__plot;
  await readDefaultPrinter();
  document.getElementById("zeft-print")?.remove();
  printOrientationStore.getState().set("auto");
  localStorage.clear();
});

const printElements = () => document.querySelectorAll("#zeft-print");

describe("printNestLayout", () => {
  it("builds one hidden print element with its page rule, map pages and the dialog", async () => {
    const result = await printNestLayout(sheet());
    expect(result).toEqual({ pages: 2, parts: 3, printed: true });
    expect(printElements()).toHaveLength(1);
    const holder = document.getElementById("zeft-print")!;
    expect(holder.parentElement).toBe(document.body);
    expect(holder.querySelector("style")!.textContent).toBe("@page { size: A4 landscape; margin: 0; }");
    expect([...holder.querySelectorAll(".pl__page")].map((p) => (p as HTMLElement).dataset.map)).toEqual(["1", "2"]);
    expect(printSpy).toHaveBeenCalledTimes(1);
    expect(logs.info).toContain('print layout {"pages":2,"parts":3,"orientation":"landscape"}');

    await printNestLayout(sheet());
    expect(printElements()).toHaveLength(1);
    expect(printSpy).toHaveBeenCalledTimes(2);
  });

  it("writes the header, the drawing and the footer of a map page", async () => {
    await printNestLayout(sheet());
    const [first, second] = [...document.querySelectorAll<HTMLElement>(".pl__page--map")];
    const lines = [...first!.querySelectorAll(".pl__head .pl__title, .pl__head .pl__line")].map((e) => e.textContent);
    expect(lines).toEqual([
      "Camry 2024 — full front",
      "3 детали · whole blank · 2 копии",
      "Office cutter",
      "60 in roll · ширина 60.0 in",
      "плёнки 12.50 ft²",
    ]);
    const map = first!.querySelector("svg")!;
    // 275 mm of drawing for each 100.2 in strip.
    const scale = 275 / 100.2;
    expect(map.getAttribute("viewBox")).toBe("0 0 100.2 60");
    expect(parseFloat(map.getAttribute("width")!)).toBeCloseTo(100.2 * scale, 6);
    expect(parseFloat(map.getAttribute("height")!)).toBeCloseTo(60 * scale, 6);
    // Page 1 holds parts 1 and 2 (two contours), page 2 parts 2 and 3.
    expect([...map.querySelectorAll("path")].map((p) => p.getAttribute("d"))).toEqual([
      "M0.0000,2.0000L10.0000,2.0000L10.0000,20.0000L0.0000,20.0000Z",
      "M80.0000,2.0000L120.0000,2.0000L120.0000,50.0000L80.0000,50.0000Z",
      "M85.0000,5.0000L90.0000,5.0000L90.0000,8.0000L85.0000,8.0000Z",
    ]);
    expect(second!.querySelectorAll("path")).toHaveLength(3);
    const path = map.querySelector("path")!;
    expect(path.getAttribute("stroke")).toBe("#000");
    expect(path.getAttribute("fill")).toBe("none");
    expect(path.getAttribute("stroke-linejoin")).toBe("round");
    expect(parseFloat(path.getAttribute("stroke-width")!) * scale).toBeCloseTo(0.25, 9);
    // The blank's long edges; its start at 0 is not strictly inside the first strip.
    const edges = [...map.querySelectorAll("line.pl__edge")].map((l) => [l.getAttribute("y1"), l.getAttribute("stroke")]);
    expect(edges).toEqual([
      ["0", "#555"],
      ["60", "#555"],
    ]);
    expect(map.querySelectorAll("line.pl__end")).toHaveLength(0);
    const datum = map.querySelector("line.pl__datum")!;
    expect(parseFloat(datum.getAttribute("y1")!)).toBeCloseTo(60 - 1.6 / scale, 9);
    expect(datum.getAttribute("stroke-dasharray")!.split(" ").map((v) => parseFloat(v) * scale)).toEqual([
      expect.closeTo(2, 9),
      expect.closeTo(1.4, 9),
    ]);
    expect(map.querySelector(".pl__datumText")!.textContent).toBe("плоттер отсчитывает ширину от этого края");
    expect(first!.querySelector(".pl__along")!.textContent).toBe("плёнка 0.0 in – 100.2 in вдоль рулона");
    expect(first!.querySelector(".pl__when")!.textContent).toMatch(/^\d\d\.\d\d\.\d{4}, \d\d:\d\d · схема 1 из 2$/);
    expect(second!.querySelector(".pl__along")!.textContent).toBe("плёнка 100.2 in – 200.4 in вдоль рулона");
  });

  it("draws the top datum, and no machine, copies or film when there are none", async () => {
    await printNestLayout(
      sheet({
        contours: [rect("a", 1, 1, 20, 10)],
        blank: { widthIn: 15, heightIn: 24, atYIn: 0 },
        copies: 1,
        filmSqft: null,
        machine: null,
        datum: "top",
      }),
    );
    const page = document.querySelector<HTMLElement>(".pl__page--map")!;
    const lines = [...page.querySelectorAll(".pl__head .pl__line")].map((e) => e.textContent);
    expect(lines).toEqual(["1 деталь · whole blank", "60 in roll · ширина 24.0 in"]);
    expect(page.querySelectorAll("line.pl__end")).toHaveLength(0); // the strip ends at the blank's end
    const scale = parseFloat(page.querySelector("svg")!.getAttribute("width")!) / (15 - 0.6);
    expect(parseFloat(page.querySelector("line.pl__datum")!.getAttribute("y1")!) * scale).toBeCloseTo(1.6, 6);
    expect(page.querySelector(".pl__when")!.textContent).not.toContain("·");
  });

  it("adds the list page of names that did not fit, and counts it", async () => {
    // Part 1 is 10 in = 27.4 mm wide; its full label needs 39 × 1.85 + 2.2 = 74.35 mm.
    const names = { "1": { number: 1, name: "Left front fender with the wheel arch" }, "2": { number: 2, name: "Hood" } };
    const result = await printNestLayout(sheet({ names }));
    expect(result).toEqual({ pages: 3, parts: 3, printed: true });
    const list = document.querySelector(".pl__page--list")!;
    expect(list.textContent).toContain("Детали, отмеченные на схеме номерами");
    expect([...list.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["1 Left front fender with the wheel arch"]);
    const labels = [...document.querySelectorAll(".pl__page--map")][0]!.querySelectorAll(".pl__label");
    expect([...labels].map((l) => l.textContent)).toEqual(["1", "2 Hood"]);
    expect(logs.info).toContain('print layout {"pages":3,"parts":3,"orientation":"landscape"}');
  });

  it("prints one map page for one sheet, in the stored orientation", async () => {
    printOrientationStore.getState().set("portrait");
    expect(localStorage.getItem(printOrientationKey)).toBe('"portrait"');
    expect(await printNestLayout(sheet({ oneSheet: true }))).toEqual({ pages: 1, parts: 3, printed: true });
    expect(document.querySelector("#zeft-print style")!.textContent).toBe("@page { size: A4 portrait; margin: 0; }");
    printOrientationStore.getState().set("sideways" as never);
    expect(printOrientationStore.getState().orientation).toBe("portrait");
  });

  it("warns of a plotter as default printer and still opens the dialog", async () => {
    g.__plot = { defaultPrinter: () => "ZEFT_plotter" };
    await readDefaultPrinter();
    const onWarn = vi.fn();
    const onProblem = vi.fn();
    await printNestLayout(sheet({ onWarn, onProblem }));
    expect(onWarn).toHaveBeenCalledWith(expect.stringContaining("«ZEFT_plotter»"));
    expect(onProblem).not.toHaveBeenCalled();
    expect(logs.warn).toContain('print: default printer is a plotter or a RIP {"printer":"ZEFT_plotter"}');
    expect(printSpy).toHaveBeenCalledTimes(1);

    const onlyProblem = vi.fn();
    await printNestLayout(sheet({ onProblem: onlyProblem }));
    expect(onlyProblem).toHaveBeenCalledWith(expect.stringContaining("«ZEFT_plotter»"));
  });

  it("says so when the computer will not open a print dialog, and never throws", async () => {
    printSpy.mockImplementation(() => {
      throw new Error("printing is disabled");
    });
    const onProblem = vi.fn();
    expect(await printNestLayout(sheet({ onProblem }))).toEqual({ pages: 2, parts: 3, printed: false });
    expect(onProblem).toHaveBeenCalledWith(translate("This computer would not open a print dialog."));
    expect(onProblem).toHaveBeenCalledWith("Этот компьютер не открыл окно печати.");
    expect(logs.error).toContain('print refused {"error":"printing is disabled"}');
  });

  it("prints nothing and answers null when there is nothing to print", async () => {
    expect(await printNestLayout(sheet({ contours: [] }))).toBeNull();
    expect(await printNestLayout(sheet({ blank: { widthIn: 0, heightIn: 60, atYIn: 0 } }))).toBeNull();
    expect(printElements()).toHaveLength(0);
    expect(printSpy).not.toHaveBeenCalled();
  });
});

describe("mapPage", () => {
  it("draws the blank's start and end where they fall strictly inside the strip", () => {
    const layout = computePrintLayout([rect("a", 1, 1, 5, 5)], { widthIn: 10, heightIn: 24, atYIn: 0 })!;
    const text = { title: "", scopeLabel: "", machine: null, material: null, copies: 1, filmSqft: null, datum: null, system: "imperial", printedAt: new Date() } as const;
    const ends = (fromIn: number, toIn: number) =>
      [...mapPage(layout, { index: 1, fromIn, toIn, parts: [] }, text).querySelectorAll("line.pl__end")].map((l) => l.getAttribute("x1"));
    expect(ends(-2, 12)).toEqual(["0", "10"]);
    expect(ends(0, 10)).toEqual([]);
    expect(ends(0.5, 12)).toEqual(["10"]);
  });
});

describe("contourPathData", () => {
  it.each([
    [{ closed: true, points: [[0, 0], [1.23456, -0.00001], [2, 3]] }, "M0.0000,0.0000L1.2346,0.0000L2.0000,3.0000Z"],
    [{ closed: false, points: [[-1.5, 2], [3, 4]] }, "M-1.5000,2.0000L3.0000,4.0000"],
  ] as const)("%j → %s", (contour, d) => {
    expect(contourPathData({ closed: contour.closed, points: contour.points.map(([x, y]) => [x, y]) })).toBe(d);
  });
});

describe("printLayoutFor", () => {
  function editor(blank: ReturnType<PrintLayoutEditor["currentBlank"]>): PrintLayoutEditor & { scopes: string[] } {
    const scopes: string[] = [];
    return {
      scopes,
      currentBlank: () => blank,
      cutGeometry(scope) {
        scopes.push(scope);
        return { contours: [rect("11", 1, 1, 2, 2), rect("12.0", 3, 1, 6, 4), rect("12.1", 4, 2, 5, 3), rect("13", 7, 1, 8, 2)] };
      },
      partRows: () => [
        { id: "11", customName: null },
        { id: "12", customName: "  Hood left  " },
        { id: "13", customName: "   " },
      ],
    };
  }

  it("prints the scope's cut on the current blank, with the custom names numbered by row", async () => {
    const ed = editor({ widthIn: 40, heightIn: 24, atYIn: 0, material: "PPF — 60 in roll" });
    const result = await printLayoutFor(ed, "selection", {
      title: "Job",
      scopeLabel: "selection",
      machine: null,
      copies: 1,
      filmSqft: null,
      datum: null,
    });
    expect(result).toEqual({ pages: 1, parts: 3, printed: true });
    expect(ed.scopes).toEqual(["selection"]);
    const labels = [...document.querySelectorAll(".pl__label")].map((l) => l.textContent);
    expect(labels).toEqual(["2 Hood left"]);
    expect(document.querySelector(".pl__headSide")!.textContent).toContain("PPF — 60 in roll");
  });

  it("shifts the contours by the offset", async () => {
    const ed = editor({ widthIn: 40, heightIn: 24, atYIn: 10, material: "" });
    const offset = vi.fn(() => [0, 10] as const);
    await printLayoutFor(ed, "blank", { title: "Job", scopeLabel: "blank", machine: null, copies: 1, filmSqft: null, datum: null }, offset);
    expect(offset).toHaveBeenCalledWith(expect.any(Array), expect.objectContaining({ atYIn: 10 }));
    expect(document.querySelector(".pl__page path")!.getAttribute("d")).toBe(
      "M1.0000,11.0000L2.0000,11.0000L2.0000,12.0000L1.0000,12.0000Z",
    );
    expect(document.querySelector(".pl__headSide")!.textContent).toBe("ширина 24.0 in");
  });

  it.each([
    ["no blank", null],
    ["a blank of no length", { widthIn: 0, heightIn: 24, atYIn: 0, material: "" }],
    ["a blank of no width", { widthIn: 40, heightIn: -1, atYIn: 0, material: "" }],
  ])("answers null with %s", async (_name, blank) => {
    const ed = editor(blank);
    expect(await printLayoutFor(ed, "blank", { title: "", scopeLabel: "", machine: null, copies: 1, filmSqft: null, datum: null })).toBeNull();
    expect(ed.scopes).toEqual([]);
    expect(printSpy).not.toHaveBeenCalled();
  });

  it("numbers the named parts of a pattern open in the editor by their row", async () => {
    // The page's SVG reader is not there under this test's document: the parts are made in the scene.
    const { default: paper } = await import("paper");
    const { EditorEngine } = await import("../../editor/engine/EditorEngine");
    const engine = new EditorEngine({ width: 800, height: 600 });
    engine.activate();
    const content = new paper.Group();
    engine.layers.art.addChild(content);
    engine.content = content;
    for (const [x, name] of [[0, "Hood"], [200, null], [400, "Roof"]] as const) {
      const square = new paper.Path.Rectangle({ point: [x, 96], size: [96, 96], strokeColor: "#000000" });
      if (name !== null) square.data = { "zeft.partName": name };
      content.addChild(square);
    }
    engine.setBlanks([{ id: "s", atYIn: 0, widthIn: 30, heightIn: 24, origin: 4, material: "", materialRollId: null, thicknessIn: null, orientation: "landscape" }], "s");
    const result = await printLayoutFor(engine, "blank", { title: "Job", scopeLabel: "blank", machine: null, copies: 1, filmSqft: null, datum: null });
    expect(result?.parts).toBe(3);
    // The map numbers the named parts by their row (the third part is row 3) and lists the names.
    const labels = [...document.querySelectorAll(".pl__label")].map((l) => l.textContent);
    expect(labels).toEqual(["1", "3"]);
    expect(document.body.textContent).toContain("Hood");
    expect(document.body.textContent).toContain("Roof");
  }, 20_000);

  it("words its notice from the answer", async () => {
    const ed = editor({ widthIn: 40, heightIn: 24, atYIn: 0, material: "" });
    const result = await printLayoutFor(ed, "blank", { title: "", scopeLabel: "", machine: null, copies: 1, filmSqft: null, datum: null });
    expect(layoutSentNotice(result!)).toBe("Раскладка отправлена на печать — 3 детали на 1 листе A4.");
  });
});
