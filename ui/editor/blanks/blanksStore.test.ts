import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { blanksStorageKey, blanksStore, newBlankId, oldBlankStorageKey, readStoredBlanks } from "./blanksStore";
import { translate } from "../../foundation/translate";
import { gripEdgeIn, materialLabel, materialShown, rollNominalIn, rollPresets, safeWidthIn, shopRollChoice, type NewBlank } from "./materialBlank";

class MemoryStorage {
  items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

const stored = (blanks: unknown[], activeId: unknown = null) => {
  const s = new MemoryStorage();
  s.setItem(blanksStorageKey, JSON.stringify({ blanks, activeId }));
  return s;
};
const good = { id: "a", atYIn: 0, widthIn: 100, heightIn: 50, origin: 2, material: "60 in roll", materialRollId: null, thicknessIn: 0.008 };

describe("reading the stored blanks", () => {
  it.each([
    ["origin 9 reads 4", [{ ...good, origin: 9 }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.origin, 4],
    ["origin 2.5 reads 4", [{ ...good, origin: 2.5 }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.origin, 4],
    ["width 0 is dropped", [{ ...good, widthIn: 0 }, { ...good, id: "b" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks.map((b) => b.id), ["b"]],
    ["a non-finite height is dropped", [{ ...good, heightIn: "50" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks.length, 0],
    ["a missing id is made", [{ ...good, id: "" }], (r: ReturnType<typeof readStoredBlanks>) => /^sheet-\d+-\d+$/.test(r.blanks[0]?.id ?? ""), true],
    [
      "a non-finite atYIn is stacked 6 in below the blanks read so far",
      [good, { ...good, id: "b", atYIn: 10, heightIn: 48 }, { ...good, id: "c", atYIn: null }],
      (r: ReturnType<typeof readStoredBlanks>) => r.blanks[2]?.atYIn,
      64,
    ],
    ["a first blank without atYIn sits at 0", [{ ...good, atYIn: "x" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.atYIn, 0],
    ["an unknown activeId gives the first blank", [good, { ...good, id: "b" }], (r: ReturnType<typeof readStoredBlanks>) => r.activeId, "a"],
    ["an old label is shortened", [{ ...good, material: "PPF gloss — 60 in roll" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.material, "60 in roll"],
    ["a metric old label too", [{ ...good, material: "Vinyl wrap - 1372 mm roll" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.material, "1372 mm roll"],
    ["another label stays", [{ ...good, material: "Clear bra — 60 in" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.material, "Clear bra — 60 in"],
    ["a non-text material is none", [{ ...good, material: 5 }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.material, ""],
    ["orientation is recomputed", [{ ...good, widthIn: 10, orientation: "landscape" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.orientation, "portrait"],
    ["a non-finite thickness is none", [{ ...good, thicknessIn: "0.1" }], (r: ReturnType<typeof readStoredBlanks>) => r.blanks[0]?.thicknessIn, null],
  ])("%s", (_name, blanks, pick, want) => {
    expect(pick(readStoredBlanks(stored(blanks, "zzz")))).toEqual(want);
  });

  it("keeps a named activeId", () => {
    expect(readStoredBlanks(stored([good, { ...good, id: "b" }], "b")).activeId).toBe("b");
  });

  it("reads the older single blank as one active blank at atYIn 0", () => {
    const s = new MemoryStorage();
    s.setItem(oldBlankStorageKey, JSON.stringify({ widthIn: 120, heightIn: 58, material: "PPF matte — 60 in roll" }));
    const read = readStoredBlanks(s);
    expect(read.blanks).toHaveLength(1);
    expect(read.blanks[0]).toMatchObject({ atYIn: 0, widthIn: 120, heightIn: 58, origin: 4, material: "60 in roll", orientation: "landscape" });
    expect(read.activeId).toBe(read.blanks[0]!.id);
  });

  it.each([
    ["storage that throws", { getItem: () => { throw new Error("denied"); } }],
    ["no storage", null],
    ["bad JSON", (() => { const s = new MemoryStorage(); s.setItem(blanksStorageKey, "{"); return s; })()],
  ])("gives no blanks for %s", (_name, storage) => {
    expect(readStoredBlanks(storage as Storage | null)).toEqual({ blanks: [], activeId: null });
  });
});

describe("the blanks store", () => {
  const blank = (heightIn: number, material = ""): NewBlank => ({ widthIn: 300, heightIn, origin: 0, material, materialRollId: null, thicknessIn: null });

  beforeEach(() => {
    localStorage.clear();
    blanksStore.getState().reload();
  });
  afterEach(() => localStorage.clear());

  it("stacks a new blank 6 in below the lowest one and makes it active", () => {
    const store = blanksStore.getState();
    const first = store.add(blank(48));
    const second = blanksStore.getState().add(blank(48));
    const { blanks, activeId } = blanksStore.getState();
    expect(blanks.map((b) => b.atYIn)).toEqual([0, 54]);
    expect(activeId).toBe(second);
    expect(first).not.toBe(second);
    expect(JSON.parse(localStorage.getItem(blanksStorageKey)!)).toEqual({ blanks, activeId });
  });

  it("recomputes orientation on update and ignores unknown ids", () => {
    const id = blanksStore.getState().add(blank(48));
    blanksStore.getState().update(id, { widthIn: 20 });
    expect(blanksStore.getState().active()).toMatchObject({ widthIn: 20, orientation: "portrait" });
    blanksStore.getState().setActive("nope");
    blanksStore.getState().update("nope", { widthIn: 1 });
    expect(blanksStore.getState().activeId).toBe(id);
  });

  it("removing the active blank of three activates the first remaining one", () => {
    const [a, b, c] = [blank(10), blank(20), blank(30)].map((x) => blanksStore.getState().add(x));
    blanksStore.getState().setActive(b!);
    blanksStore.getState().remove(b!);
    expect(blanksStore.getState().activeId).toBe(a);
    blanksStore.getState().setActive(c!);
    blanksStore.getState().remove(a!);
    expect(blanksStore.getState().activeId).toBe(c);
  });

  it("removing the last blank removes the key, and the older key does not come back", () => {
    localStorage.setItem(oldBlankStorageKey, JSON.stringify({ widthIn: 120, heightIn: 58 }));
    blanksStore.getState().reload();
    const only = blanksStore.getState().blanks[0]!.id;
    blanksStore.getState().remove(only);
    expect(localStorage.getItem(blanksStorageKey)).toBeNull();
    blanksStore.getState().reload();
    expect(blanksStore.getState().blanks).toEqual([]);
  });

  it("a stored id made at the same millisecond is never taken again", () => {
    const ms = 1_700_000_000_000;
    const taken = [`sheet-1-${ms}`, `sheet-2-${ms}`, `sheet-3-${ms}`, `sheet-4-${ms}`];
    const made = newBlankId(taken, ms);
    expect(taken).not.toContain(made);
    expect(made).toMatch(new RegExp(`^sheet-\\d+-${ms}$`));
  });
});

describe("roll widths", () => {
  it.each([
    ["1372 mm roll", 54, 52, 53.5],
    ["60 in roll", 60, 58, 59.5],
    ["Avery — 54.5 in", 54.5, 52.5, 54],
    ["1524mm", 60, 58, 59.5],
    ["50 mm roll", null, null, null],
    ["2 in roll", null, null, null],
    ["60 in roll wide", null, null, null],
    ["", null, null, null],
  ])("%s → nominal %s, safe %s, grip edge %s", (label, nominal, safe, grip) => {
    expect([rollNominalIn(label), safeWidthIn(label), gripEdgeIn(label)]).toEqual([nominal, safe, grip]);
  });

  it.each([
    ["1524 mm roll", translate("{width} roll", { width: "1524 mm" })],
    ["60 in roll", translate("{width} roll", { width: "60 in" })],
    ["Gloss PPF — ppf — 60.0 in", "Gloss PPF — ppf — 60.0 in"],
    ["60 in roll wide", "60 in roll wide"],
  ])("shows the material %s as %s", (label, shown) => {
    expect(materialShown(label)).toBe(shown);
  });

  it("offers six presets 2 in narrower than nominal, 300 in long and 0.008 in thick", () => {
    expect(rollPresets.map((p) => [p.id, p.widthIn])).toEqual([
      ["roll-60", 58],
      ["roll-48", 46],
      ["roll-36", 34],
      ["roll-30", 28],
      ["roll-24", 22],
      ["roll-12", 10],
    ]);
    expect(rollPresets.every((p) => p.lengthIn === 300 && p.thicknessIn === 0.008 && p.rollId === null)).toBe(true);
    expect([materialLabel(rollPresets[0]!, "imperial"), materialLabel(rollPresets[0]!, "metric")]).toEqual(["60 in roll", "1524 mm roll"]);
  });

  it("turns a shop roll into a material choice", () => {
    const choice = shopRollChoice({ id: "r1", name: "Gloss PPF", film_type: "ppf", width_in: 60, thickness_in: null, length_remaining_yd: 12.5 });
    expect(choice).toMatchObject({ stock: "Gloss PPF — ppf", widthIn: 60, lengthIn: 300, thicknessIn: 0, rollId: "r1", remainingYd: 12.5, nominalIn: null });
    expect(materialLabel(choice!, "imperial")).toBe("Gloss PPF — ppf — 60.0 in");
    expect(shopRollChoice({ id: "r2", name: "Matte", film_type: "", width_in: 0 })).toBeNull();
    expect(shopRollChoice({ id: "r3", name: "Matte", width_in: 48 })?.stock).toBe("Matte");
  });
});
