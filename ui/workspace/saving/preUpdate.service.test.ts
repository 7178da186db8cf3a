// The save before an update against the service stand-in: the shop's own file
// is written as a new version with the note "Saved before an update"; a
// refused save stops the update; the reopen list is in place when the
// (recording) updater starts.
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, reset, type PatternSeed } from "../../../standin/testing/index";
import { askStore } from "../../foundation/ask";
import { noticeStore } from "../../foundation/notices";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { findCatalogueEntry, patternCatalogue } from "../../service/documents/catalogue";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { listPatternVersions } from "../../service/documents/saving";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { resetWorkspace, workspaceStore } from "../shell/workspaceStore";
import { saveBeforeUpdateAndInstall } from "./preUpdate";
import { reopenStorageKey } from "./reopenList";

const installs = vi.hoisted(() => [] as Array<string | null>);
vi.mock("../../foundation/update/updateFlow", async (original) => ({
  ...(await original<typeof import("../../foundation/update/updateFlow")>()),
  installUpdate: async () => void installs.push(localStorage.getItem("zeft.reopen.v1")),
}));

const url = inject("standinUrl");
let seed: PatternSeed;

const drawing = `<svg xmlns="http://www.w3.org/2000/svg" width="2in" height="1in" viewBox="0 0 192 96"><path id="edited" d="M0 0h96v96h-96z" stroke="#000000" fill="none"/></svg>`;

function engineDouble(): EditorEngine & { saved: number } {
  const engine = {
    saved: 0,
    exportSVG: () => drawing,
    metrics: () => ({ bboxMm: [0, 0, 50.8, 25.4], nodeCount: 4, unitsPerInch: 96, widthIn: 2, heightIn: 1, objects: 1 }),
    open: async () => {},
    revision: () => 0,
    isDirty: () => false,
    markSaved: () => {
      engine.saved++;
      return true;
    },
  };
  return engine as unknown as EditorEngine & { saved: number };
}

/** The shop's own Transit file, dirty in a tab with its engine. */
async function dirtyOwnFile(): Promise<{ tabId: string; engine: EditorEngine & { saved: number } }> {
  const entry = await findCatalogueEntry(seed.own.transit);
  expect(entry?.ownFile).toBe(true);
  const tabId = docTabsStore.getState().open(seed.own.transit)!;
  docTabsStore.getState().setDirty(tabId, true);
  const engine = engineDouble();
  workspaceStore.getState().attachEngine(tabId, engine);
  return { tabId, engine };
}

beforeEach(async () => {
  seed = await reset(url, { seed: "patterns" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  patternCatalogue.clear();
  docTabsStore.setState(initialDocTabs());
  resetWorkspace();
  noticeStore.getState().clear();
  localStorage.clear();
  installs.length = 0;
});

afterEach(() => {
  resetServiceClientForTests(null);
});

describe("the save before an update", () => {
  it("writes the own file as a new version, marks the tab saved, lists it to reopen and installs", async () => {
    const { tabId, engine } = await dirtyOwnFile();
    expect(await saveBeforeUpdateAndInstall()).toBe(true);
    const versions = await listPatternVersions(seed.own.transit);
    const newest = versions.reduce((a, b) => (b.version > a.version ? b : a));
    expect(newest.note).toBe("Saved before an update");
    expect(docTabsStore.getState().docs.find((t) => t.id === tabId)).toMatchObject({ dirty: false, versionId: newest.id, versionNumber: newest.version });
    expect(engine.saved).toBe(1);
    expect(askStore.getState().pending).toBeNull();
    expect(installs).toHaveLength(1);
    expect(JSON.parse(installs[0]!)).toMatchObject({ ids: [seed.own.transit] });
  });

  it("stops at a refused save: reported for Save, the tab stays dirty, nothing is listed or installed", async () => {
    const { tabId } = await dirtyOwnFile();
    await fault(url, { path: "/rpc/create_pattern_version", times: 1, status: 500, body: { message: "disk full" } });
    expect(await saveBeforeUpdateAndInstall()).toBe(false);
    expect(docTabsStore.getState().docs.find((t) => t.id === tabId)?.dirty).toBe(true);
    expect(noticeStore.getState().notices).toHaveLength(1);
    expect(localStorage.getItem(reopenStorageKey)).toBeNull();
    expect(installs).toEqual([]);
  });
});
