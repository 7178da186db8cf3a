import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ruDictionary } from "../../foundation/ruDictionary";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests } from "../../service/client";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";

const calls = vi.hoisted(() => ({ install: 0, answer: true, asked: [] as string[] }));
vi.mock("../../foundation/update/updateFlow", async (original) => ({
  ...(await original<typeof import("../../foundation/update/updateFlow")>()),
  installUpdate: async () => void (calls.install += 1),
}));
vi.mock("../../foundation/ask", async (original) => ({
  ...(await original<typeof import("../../foundation/ask")>()),
  confirmAsk: async (text: string) => {
    calls.asked.push(text);
    return calls.answer;
  },
}));

const { providePreUpdateSave, saveThenInstallUpdate } = await import("./preUpdate");

beforeEach(() => {
  calls.install = 0;
  calls.answer = true;
  calls.asked = [];
  docTabsStore.setState(initialDocTabs());
});

afterEach(() => docTabsStore.setState(initialDocTabs()));

function withDirtyTab(title: string) {
  const home = docTabsStore.getState().docs[0]!;
  docTabsStore.setState({ docs: [home, { ...home, id: "t2", kind: "document", title, dirty: true }] });
}

describe("saveThenInstallUpdate", () => {
  it("without a pre-update save in place installs nothing and asks nothing", async () => {
    withDirtyTab("Hood");
    await saveThenInstallUpdate();
    expect(calls.install).toBe(0);
    expect(calls.asked).toEqual([]);
  });

  it("runs the provided pre-update save and nothing else", async () => {
    const run = vi.fn(async () => {});
    const off = providePreUpdateSave(run);
    withDirtyTab("Hood");
    await saveThenInstallUpdate();
    expect(run).toHaveBeenCalledTimes(1);
    expect(calls.install).toBe(0);
    off();
  });

  describe("with the close guards' save, put in place as the program loads it", () => {
    beforeAll(async () => {
      // No service: nothing has a server copy to save to.
      resetServiceClientForTests({ url: "" });
      await import("../saving/register");
    });

    it("installs at once when nothing is unsaved", async () => {
      await saveThenInstallUpdate();
      expect(calls.install).toBe(1);
      expect(calls.asked).toEqual([]);
    });

    it("asks first about unsaved tabs, and a no keeps the update waiting", async () => {
      const question = "These tabs have changes with nowhere to save them, and the update closes them: {titles}. Update anyway?";
      expect(ruDictionary.has(question)).toBe(true);
      withDirtyTab("Hood");
      calls.answer = false;
      await saveThenInstallUpdate();
      expect(calls.asked).toEqual([translate(question, { titles: "Hood" })]);
      expect(calls.install).toBe(0);
      calls.answer = true;
      await saveThenInstallUpdate();
      expect(calls.install).toBe(1);
    });
  });
});
