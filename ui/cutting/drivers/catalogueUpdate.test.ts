import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { log } from "../../foundation/log";
import { sha256Hex } from "../../service/client";
import type { DriverCatalogueEntry } from "../../service/plotters";
import type { DriverSummary } from "../bridge/types";
import { digestMismatchText, updateDriversFromCatalogue, versionAtLeast } from "./catalogueUpdate";

describe("versionAtLeast", () => {
  it.each([
    ["1.0.76", "1.0.8", true],
    ["1.0.76", "1.1", false],
    ["1.0.76", "1.0.76.0", true],
    ["1.0.76", "1.0.76", true],
    ["1.0.x", "1.0.0", true],
    ["1.0", "1.0.1", false],
    ["2", "1.99.99", true],
    ["1.0.76", "", true],
    ["1.0.76-beta", "1.0.76", true],
  ])("%s against %s is %s", (version, minimum, expected) => {
    expect(versionAtLeast(version, minimum)).toBe(expected);
  });
});

const fileOf = (id: string, revision: number) => `schema = 1\nid = "${id}"\nrevision = ${revision}\n`;
const digestOf = (text: string) => sha256Hex(new TextEncoder().encode(text));

function entry(id: string, revision: number, more: Partial<DriverCatalogueEntry> = {}): DriverCatalogueEntry {
  return { id, revision, minAppVersion: "1.0.0", storagePath: `${id}/${revision}.toml`, sha256: digestOf(fileOf(id, revision)), ...more };
}

const installedDriver = (id: string, revision: number) => ({ id, revision, label: id }) as DriverSummary;

/** A fake catalogue whose download answers each path's file, or fails for the listed paths. */
function fakePlotters(entries: DriverCatalogueEntry[], failing: string[] = []) {
  const downloads: string[] = [];
  return {
    downloads,
    api: {
      catalogue: vi.fn(async () => entries),
      download: vi.fn(async (path: string) => {
        downloads.push(path);
        if (failing.includes(path)) throw new Error(`no file at ${path}`);
        const [id, rest] = path.split("/");
        return fileOf(id!, Number(rest!.replace(".toml", "")));
      }),
    },
  };
}

let installs: Array<[string, boolean]>;

beforeEach(() => {
  installs = [];
  (globalThis as Record<string, unknown>).__plot = {
    installDriver: (toml: string, trusted: boolean) => {
      installs.push([toml, trusted]);
      const id = /id = "([^"]+)"/.exec(toml)![1];
      const revision = Number(/revision = (\d+)/.exec(toml)![1]);
      return { id, label: `${id} label`, revision, source: "zeft" };
    },
  };
});

afterEach(() => {
  clearHooks();
  vi.restoreAllMocks();
});

describe("updateDriversFromCatalogue", () => {
  it("downloads only what is newer or missing, and installs it trusted", async () => {
    const info = vi.spyOn(log, "info");
    const { api, downloads } = fakePlotters([entry("same", 2), entry("newer", 3), entry("fresh", 1), entry("older", 1)]);
    const installed = [installedDriver("same", 2), installedDriver("newer", 2), installedDriver("older", 4)];
    const result = await updateDriversFromCatalogue(installed, "1.0.76", api);
    expect(downloads).toEqual(["newer/3.toml", "fresh/1.toml"]);
    expect(result).toEqual({ installed: ["newer", "fresh"], skipped: [], offline: false });
    expect(installs).toEqual([
      [fileOf("newer", 3), true],
      [fileOf("fresh", 1), true],
    ]);
    expect(info).toHaveBeenCalledWith("plot: driver installed from the catalogue", { driver: "newer", revision: 3 });
  });

  it("skips an entry that needs a newer program, naming the version", async () => {
    const { api, downloads } = fakePlotters([entry("future", 1, { minAppVersion: "1.1" }), entry("open", 1, { minAppVersion: "" })]);
    const result = await updateDriversFromCatalogue([], "1.0.76", api);
    expect(result.skipped).toEqual([{ id: "future", why: "needs ZEFT Software 1.1 or newer" }]);
    expect(downloads).toEqual(["open/1.toml"]);
  });

  it("accepts a digest published in capitals", async () => {
    const upper = entry("caps", 1);
    const { api } = fakePlotters([{ ...upper, sha256: upper.sha256.toUpperCase() }]);
    expect((await updateDriversFromCatalogue([], "1.0.76", api)).installed).toEqual(["caps"]);
  });

  it("skips a file that does not match its digest, logs it at Error and installs nothing", async () => {
    const error = vi.spyOn(log, "error");
    const bad = entry("bad", 1, { sha256: "ab".repeat(32) });
    const { api } = fakePlotters([bad]);
    const result = await updateDriversFromCatalogue([], "1.0.76", api);
    expect(result).toEqual({ installed: [], skipped: [{ id: "bad", why: digestMismatchText }], offline: false });
    expect(installs).toEqual([]);
    expect(error).toHaveBeenCalledWith("plot: driver digest mismatch", { driver: "bad", expected: "ab".repeat(32), actual: digestOf(fileOf("bad", 1)) });
  });

  it("goes on after a download or an install that fails, with the failure's text", async () => {
    const warn = vi.spyOn(log, "warn");
    const { api } = fakePlotters([entry("gone", 1), entry("refused", 1), entry("fine", 1)], ["gone/1.toml"]);
    const hook = (globalThis as unknown as Record<string, { installDriver: (toml: string, trusted: boolean) => unknown }>).__plot!;
    const install = hook.installDriver;
    hook.installDriver = (toml, trusted) => {
      if (toml.includes('"refused"')) throw { code: "ZEFT_PLOT_DRIVER_INVALID", message: "`refused`: plu_per_inch is missing.", subject: "refused" };
      return install(toml, trusted);
    };
    const result = await updateDriversFromCatalogue([], "1.0.76", api);
    expect(result.installed).toEqual(["fine"]);
    expect(result.skipped).toEqual([
      { id: "gone", why: "no file at gone/1.toml" },
      { id: "refused", why: "`refused`: plu_per_inch is missing." },
    ]);
    expect(warn).toHaveBeenCalledWith("plot: a driver could not be installed", { driver: "gone", error: "no file at gone/1.toml" });
  });

  it("marks a catalogue that cannot be read as offline and logs it", async () => {
    const warn = vi.spyOn(log, "warn");
    const api = { catalogue: vi.fn(async () => Promise.reject(new Error("No connection to the ZEFT service."))), download: vi.fn() };
    expect(await updateDriversFromCatalogue([], "1.0.76", api)).toEqual({ installed: [], skipped: [], offline: true });
    expect(warn).toHaveBeenCalledWith("plot: the driver catalogue could not be read", { error: "No connection to the ZEFT service." });
    expect(api.download).not.toHaveBeenCalled();
  });

  it("does nothing without a service", async () => {
    expect(await updateDriversFromCatalogue([], "1.0.76", null)).toEqual({ installed: [], skipped: [], offline: false });
  });
});
