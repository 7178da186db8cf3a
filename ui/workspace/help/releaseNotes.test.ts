import { beforeEach, describe, expect, it, vi } from "vitest";
import { productVersion } from "../../foundation/product";
import {
  compareVersions,
  releaseDate,
  releaseNotes,
  releasesForStart,
  whatsNewAtStart,
  whatsNewSeenKey,
  type ReleaseNote,
} from "./releaseNotes";

const versions = (notes: readonly ReleaseNote[]) => notes.map((n) => n.version);

beforeEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("the release notes of this build", () => {
  it("carry 1.0.76, 1.0.75 and 1.0.73, newest first, the newest being the running version", () => {
    expect(releaseNotes.map((n) => [n.version, n.date])).toEqual([
      ["1.0.76", "2026-11-24"],
      ["1.0.75", "2026-11-21"],
      ["1.0.73", "2026-11-19"],
    ]);
    expect(releaseNotes[0]!.version).toBe(productVersion);
    for (const n of releaseNotes) expect(n.added.length + n.fixed.length, n.version).toBeGreaterThan(0);
  });

  it("show dates as day.month.year", () => {
    expect(releaseDate("2026-11-24")).toBe("24.11.2026");
    expect(releaseDate("2026-01-05")).toBe("05.01.2026");
  });
});

describe("compareVersions", () => {
  it.each([
    ["1.0.76", "1.0.75", 1],
    ["1.0.75", "1.0.76", -1],
    ["1.0.76", "1.0.76", 0],
    // number by number, not as text
    ["1.0.10", "1.0.9", 1],
    ["1.10.0", "1.9.99", 1],
    ["2.0.0", "1.99.99", 1],
    ["01.0.76", "1.0.76", 0],
    // any other text is below every real version
    ["abc", "0.0.0", -1],
    ["1.0.76", "", 1],
    ["1.0", "0.0.1", -1],
    ["1.0.76.1", "0.0.1", -1],
    [" 1.0.76", "0.0.1", -1],
    ["1.0.-1", "0.0.0", -1],
    ["abc", "xyz", 0],
  ])("%j against %j is %i", (a, b, sign) => {
    expect(compareVersions(a, b)).toBe(sign);
    expect(compareVersions(b, a)).toBe(-sign || 0);
  });
});

describe("releasesForStart", () => {
  const notes: ReleaseNote[] = [
    { version: "1.0.78", date: "2026-12-01", added: ["later"], fixed: [] },
    ...releaseNotes,
    { version: "1.0.70", date: "2026-11-01", added: ["a"], fixed: [] },
    { version: "1.0.60", date: "2026-10-01", added: ["b"], fixed: [] },
    { version: "1.0.50", date: "2026-09-01", added: ["c"], fixed: [] },
  ];

  it.each([
    ["a fresh installation: no seen version, no machine", null, false, []],
    ["an updated installation without a seen version", null, true, ["1.0.76"]],
    ["updated from 1.0.73", "1.0.73", false, ["1.0.76", "1.0.75"]],
    ["updated from 1.0.75, with a machine", "1.0.75", true, ["1.0.76"]],
    ["already seen", "1.0.76", true, []],
    ["a seen version newer than the running one", "1.0.80", true, []],
    ["a seen text that is no version: at most five", "abc", false, ["1.0.76", "1.0.75", "1.0.73", "1.0.70", "1.0.60"]],
    ["an empty seen text", "", false, ["1.0.76", "1.0.75", "1.0.73", "1.0.70", "1.0.60"]],
  ])("%s", (_, seen, hasMachine, shown) => {
    expect(versions(releasesForStart({ running: "1.0.76", seen, hasMachine }, notes))).toEqual(shown);
  });

  it("keeps newest first whatever order the notes are in", () => {
    const shuffled = [notes[3]!, notes[1]!, notes[2]!];
    expect(versions(releasesForStart({ running: "1.0.76", seen: "1.0.0", hasMachine: false }, shuffled))).toEqual([
      "1.0.76",
      "1.0.75",
      "1.0.73",
    ]);
  });
});

describe("whatsNewAtStart", () => {
  it("shows nothing outside the desktop shell and records nothing", () => {
    expect(whatsNewAtStart({ inShell: false, running: "1.0.76", hasMachine: true })).toEqual([]);
    expect(localStorage.getItem(whatsNewSeenKey)).toBeNull();
  });

  it("records the running version at once when there is nothing to show", () => {
    expect(whatsNewAtStart({ inShell: true, running: "1.0.76", hasMachine: false })).toEqual([]);
    expect(localStorage.getItem(whatsNewSeenKey)).toBe("1.0.76");
  });

  it("leaves the seen version alone while there is something to show", () => {
    localStorage.setItem(whatsNewSeenKey, "1.0.73");
    expect(versions(whatsNewAtStart({ inShell: true, running: "1.0.76", hasMachine: true }))).toEqual(["1.0.76", "1.0.75"]);
    expect(localStorage.getItem(whatsNewSeenKey)).toBe("1.0.73");
  });

  it("counts storage that cannot be read as never seen", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(versions(whatsNewAtStart({ inShell: true, running: "1.0.76", hasMachine: true }))).toEqual(["1.0.76"]);
  });
});
