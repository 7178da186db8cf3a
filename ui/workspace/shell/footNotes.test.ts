import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { defaultStats, type EditorStats } from "../../editor/engine/types";
import { ruDictionary } from "../../foundation/ruDictionary";
import { translate, type TextVars } from "../../foundation/translate";
import { setUnits } from "../../foundation/units";
import { clockNote, clockOffText, stripNote, supportBanner } from "./footNotes";

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

const stats = (over: Partial<EditorStats>): EditorStats => ({ ...defaultStats(), ...over });

beforeEach(() => setUnits("imperial"));
afterEach(() => setUnits("imperial"));

describe("the clock note", () => {
  const fast = (off: string) => ru("This computer's clock is {off} fast — set the time automatically", { off });
  const slow = (off: string) => ru("This computer's clock is {off} slow — set the time automatically", { off });

  // The skew is the service's clock minus this computer's: a computer that is fast gives a negative skew.
  it.each([
    [-299, null],
    [299, null],
    [0, null],
    [-300, fast(ru("{m} min", { m: 5 }))],
    [300, slow(ru("{m} min", { m: 5 }))],
    [3_720, slow(ru("{h} h {m} min", { h: 1, m: "02" }))],
    [-3_599, fast(ru("{m} min", { m: 59 }))],
    [-3_600, fast(ru("{h} h {m} min", { h: 1, m: "00" }))],
    [90_000, slow(ru("{d} d {h} h", { d: 1, h: 1 }))],
    [-86_400 * 3 - 7_200 - 59, fast(ru("{d} d {h} h", { d: 3, h: 2 }))],
    [Number.NaN, null],
  ])("skew %d s → %j", (skew, note) => {
    expect(clockNote(skew)).toBe(note);
  });

  it("writes the English forms with two-digit minutes", () => {
    expect(clockOffText(3_720)).toBe(translate("{h} h {m} min", { h: 1, m: "02" }));
  });
});

describe("the support banner", () => {
  it("shows the end time on this computer's clock, shifted by the skew", () => {
    const until = new Date(2026, 10, 24, 15, 30).toISOString();
    const shown = (skew: number) => supportBanner(until, skew);
    const at = (h: number, m: number) =>
      ru("ZEFT can see this screen — a support session is open until {time}", {
        time: new Date(2026, 10, 24, h, m).toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" }),
      });
    expect(shown(0)).toBe(at(15, 30));
    // the service is 10 minutes ahead: its 15:30 is 15:20 here
    expect(shown(600)).toBe(at(15, 20));
    expect(supportBanner(null, 0)).toBeNull();
    expect(supportBanner("not a time", 0)).toBeNull();
  });
});

describe("the strip notes", () => {
  const edge = (e: Partial<NonNullable<EditorStats["edge"]>>) => stats({ edge: { runs: 1, pickedIn: 0, totalIn: 10, whole: false, carriedIn: 0, ...e } });

  it.each([
    ["edge wrap, nothing picked", "overlap", stats({}), ru("the whole contour — click a line to pick just that one")],
    ["edge wrap, the whole contour", "overlap", edge({ whole: true, totalIn: 40 }), ru("the whole contour — {len}", { len: "40.000 in" })],
    [
      "edge wrap, two lines",
      "overlap",
      edge({ runs: 2, pickedIn: 12.5, totalIn: 40 }),
      ru("{n} line(s) picked — {picked} of {total} · click one again to take it off", { n: 2, picked: "12.500 in", total: "40.000 in" }),
    ],
    [
      "edge wrap, two lines of a carried wrap",
      "overlap",
      edge({ runs: 2, pickedIn: 12.5, totalIn: 40, carriedIn: 0.25 }),
      ru("{n} line(s) picked — {picked} of {total} · click one again to take it off", { n: 2, picked: "12.500 in", total: "40.000 in" }) +
        ru(" · already {len}, Apply adds to it", { len: "+0.250 in" }),
    ],
    [
      "edge wrap, the whole contour of a carried inward wrap",
      "overlap",
      edge({ whole: true, totalIn: 40, carriedIn: -0.125 }),
      ru("the whole contour — {len}", { len: "40.000 in" }) + ru(" · already {len}, Apply adds to it", { len: "−0.125 in" }),
    ],
    ["edge wrap, a carried wrap too small to tell", "overlap", edge({ whole: true, totalIn: 40, carriedIn: 0.000001 }), ru("the whole contour — {len}", { len: "40.000 in" })],
    ["node, no tool", "node", stats({}), ru("pick the Node tool to edit nodes")],
    ["node, no part", "node", stats({ nodeSel: { selected: 0, total: 0, shown: 0 } }), ru("click a part to edit its nodes")],
    [
      "node, some hidden",
      "node",
      stats({ nodeSel: { selected: 3, total: 10, shown: 2 } }),
      ru("{selected} of {total} nodes picked — {shown} shown at this zoom", { selected: 3, total: 10, shown: 2 }),
    ],
    ["node, all shown", "node", stats({ nodeSel: { selected: 3, total: 10, shown: 10 } }), ru("{selected} of {total} nodes picked", { selected: 3, total: 10 })],
    ["outline, nothing picked", "outline", stats({ contour: { rings: [], of: 0, parts: 0, lines: 0 } }), ru("the whole part — click a line to work on just that one")],
    ["outline, one line", "outline", stats({ contour: { rings: [2], of: 5, parts: 1, lines: 1 } }), ru("line {n} of {of} — shift-click to add another", { n: 2, of: 5 })],
    [
      "outline, lines of one part",
      "outline",
      stats({ contour: { rings: [1, 3], of: 5, parts: 1, lines: 2 } }),
      ru("{n} lines of {of} picked — shift-click a line to add or remove it", { n: 2, of: 5 }),
    ],
    [
      "outline, lines on several parts",
      "outline",
      stats({ contour: { rings: [], of: 0, parts: 2, lines: 3 } }),
      ru("{n} lines on {parts} parts picked — shift-click a line to add or remove it", { n: 3, parts: 2 }),
    ],
    ["a strip without a note", "weed", stats({}), null],
    ["no strip", null, stats({}), null],
  ] as const)("%s", (_, strip, s, note) => {
    expect(stripNote(strip, s)).toBe(note);
  });

  it.each([
    ["no slice data", null, ru("pick the Slice tool to cut a part")],
    ["idle without a selection", { mode: "straight", stage: "idle", centre: false }, ru("select a part to see its middle")],
    [
      "idle, straight",
      { mode: "straight", stage: "idle", centre: true },
      ru("drag across the part — it straightens and snaps to the middle · Shift holds the axis"),
    ],
    ["idle, arc", { mode: "arc", stage: "idle", centre: true }, ru("drag the chord across the part — it straightens and centres on the middle")],
    [
      "drawing a latched straight chord",
      { mode: "straight", stage: "chord", centre: true, snapped: true, axis: "h", latched: true, lengthIn: 12 },
      `12.000 in · ${ru("cut in half — {axis}", { axis: ru("horizontal") })}`,
    ],
    [
      "drawing an upright chord off the middle",
      { mode: "straight", stage: "chord", centre: true, snapped: true, axis: "v", latched: false, lengthIn: 3 },
      `3.000 in · ${ru("vertical")}`,
    ],
    [
      "drawing an arc chord on the middle",
      { mode: "arc", stage: "chord", centre: true, snapped: true, axis: null, latched: false, lengthIn: 3 },
      `3.000 in${ru(" · on the middle")}${ru(" · release, then bend the cut")}`,
    ],
    [
      "bending a latched arc",
      { mode: "arc", stage: "bulge", centre: true, snapped: true, axis: "v", latched: true, riseIn: 1.5 },
      `${ru("arc — rise {rise}", { rise: "1.500 in" })} · ${ru("arc centred on the middle — {axis} chord", { axis: ru("vertical") })}${ru(" · click to cut")}`,
    ],
    [
      "bending a free arc",
      { mode: "arc", stage: "bulge", centre: false, snapped: false, axis: null, latched: false, riseIn: 0.5 },
      `${ru("arc — rise {rise}", { rise: "0.500 in" })}${ru(" · click to cut")}`,
    ],
  ] as const)("slice: %s", (_, slice, note) => {
    expect(stripNote("slice", stats({ slice: slice as Record<string, unknown> | null }))).toBe(note);
  });
});
