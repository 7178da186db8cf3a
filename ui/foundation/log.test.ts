import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  vi.restoreAllMocks();
  delete (window as unknown as Record<string, unknown>).__zeftBridge;
  vi.resetModules();
});

async function loadLog(bridge?: { invoke: (name: string, args: Record<string, unknown>) => Promise<unknown> }) {
  if (bridge) (window as unknown as Record<string, unknown>).__zeftBridge = bridge;
  vi.resetModules();
  return import("./log");
}

describe("logLine", () => {
  it("writes the message alone, or with compact fields in order, dropping missing values", async () => {
    const { logLine } = await loadLog();
    expect(logLine("frontend booted")).toBe("frontend booted");
    expect(logLine("x", {})).toBe("x {}");
    expect(logLine("cut job opened", { job: "j1", driver: "d", sqft: 1.5, yd: undefined, nested: { a: [1, 2] } })).toBe(
      'cut job opened {"job":"j1","driver":"d","sqft":1.5,"nested":{"a":[1,2]}}',
    );
  });
});

describe("log", () => {
  it("writes to the console at the same level outside the shell", async () => {
    const { log } = await loadLog();
    const spies = (["debug", "info", "warn", "error"] as const).map((l) => vi.spyOn(console, l).mockImplementation(() => {}));
    log.debug("d");
    log.info("i", { a: 1 });
    log.warn("w");
    log.error("e");
    expect(spies.map((s) => s.mock.calls)).toEqual([[["d"]], [['i {"a":1}']], [["w"]], [["e"]]]);
  });

  it("hands the line to the shell's log service with the level's number inside the shell", async () => {
    const invoke = vi.fn(() => Promise.resolve(null));
    const info = vi.spyOn(console, "info").mockImplementation(() => {});
    const { log } = await loadLog({ invoke });
    log.info("frontend booted");
    log.error("oops", { code: "ZEFT_X" });
    await Promise.resolve();
    expect(invoke.mock.calls).toEqual([
      ["log|log", { level: 3, message: "frontend booted" }],
      ["log|log", { level: 5, message: 'oops {"code":"ZEFT_X"}' }],
    ]);
    expect(info).not.toHaveBeenCalled();
  });

  it("falls back to the console when the shell's log call fails, without failing the caller", async () => {
    const invoke = vi.fn(() => Promise.reject("Command log|log not allowed by ACL"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { log } = await loadLog({ invoke });
    expect(() => log.warn("careful", { n: 1 })).not.toThrow();
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('careful {"n":1}'), { timeout: 10_000 });
  });
});
