import { afterEach, describe, expect, it, vi } from "vitest";

type Flag = typeof import("./plotterPromptFlag");

async function fresh(): Promise<Flag> {
  vi.resetModules();
  return (await import("./plotterPromptFlag")) as Flag;
}

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("plotterPromptFlag", () => {
  it("is not offered on a fresh computer, is after markOffered, and stays so across restarts", async () => {
    const first = await fresh();
    expect(first.plotterPromptFlag.offered()).toBe(false);
    first.plotterPromptFlag.markOffered();
    expect(localStorage.getItem("zeft.plotterPrompt.v1")).toBe("1");
    expect(first.plotterPromptFlag.offered()).toBe(true);
    const restarted = await fresh();
    expect(restarted.plotterPromptFlag.offered()).toBe(true);
  });

  it("counts only the exact text 1", async () => {
    const { plotterPromptFlag } = await fresh();
    for (const stored of ["true", "01", " 1", "\"1\""]) {
      localStorage.setItem("zeft.plotterPrompt.v1", stored);
      expect(plotterPromptFlag.offered()).toBe(false);
    }
  });

  it("a computer whose storage cannot be read is never prompted, and a failing write is ignored", async () => {
    const { plotterPromptFlag } = await fresh();
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    });
    expect(plotterPromptFlag.offered()).toBe(true);
    expect(() => plotterPromptFlag.markOffered()).not.toThrow();
    vi.stubGlobal("localStorage", undefined);
    expect(plotterPromptFlag.offered()).toBe(true);
  });
});
