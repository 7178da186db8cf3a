// @vitest-environment jsdom
// Save, the Save dialog and autosave against the service stand-in, with the
// real editor engine on the seeded patterns.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it, vi } from "vitest";
import { fault, log, reset, type PatternSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { decimalText, translate } from "../../foundation/translate";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { openEngine } from "../../editor/testing/fixtures";
import { catalogueBrowserStore } from "../../service/documents/browserStore";
import { loadPatternCatalogue, patternCatalogue } from "../../service/documents/catalogue";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import "../features";
import { DialogHost } from "../shell/dialogs";
import { runCommand } from "../shell/runCommand";
import { resetWorkspace, workspaceStore } from "../shell/workspaceStore";
import { autosaveRound, startAutosave } from "./autosave";
import { autosaveFlags } from "./autosaveFlags";
import { autosaveStore } from "./autosaveStore";
import { closeTab, closingStore } from "./closing";
import { restoreTabVersion, save, saveOwnTab } from "./save";

const url = inject("standinUrl");
let seed: PatternSeed;
let since = "";

beforeEach(async () => {
  seed = await reset(url, { seed: "patterns" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  await serviceClient()!.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  patternCatalogue.clear();
  await loadPatternCatalogue();
  catalogueBrowserStore.setState({ rows: [], loading: false, error: null, showPutAway: false, picked: null });
  docTabsStore.setState(initialDocTabs());
  resetWorkspace();
  noticeStore.setState({ notices: [] });
  autosaveFlags.failed = false;
  autosaveFlags.inProgress.clear();
  localStorage.clear();
  since = new Date().toISOString();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  autosaveStore.getState().setOn(false);
  resetServiceClientForTests(null);
});

const versionWrites = async () => (await log(url)).filter((r) => r.at >= since && r.path === "/rpc/create_pattern_version" && r.status === 200);
const notices = () => noticeStore.getState().notices.map((n) => ({ kind: n.kind, text: n.text }));
const dialogs = () => workspaceStore.getState().dialogs.map((d) => d.kind);

/** Opens the pattern in a document tab with a real engine on its stored drawing. */
async function openTab(patternId: string): Promise<{ tabId: string; engine: EditorEngine }> {
  const entry = patternCatalogue.get(patternId)!;
  const tabId = docTabsStore.getState().open(patternId)!;
  const engine = await openEngine(await entry.load());
  workspaceStore.getState().attachEngine(tabId, engine);
  return { tabId, engine };
}

const tabOf = (tabId: string) => docTabsStore.getState().docs.find((t) => t.id === tabId)!;

describe("Save", () => {
  it("writes a version of the shop's own file without a dialog", async () => {
    const { tabId } = await openTab(seed.own.transit);
    await runCommand("file.save");
    const writes = await versionWrites();
    expect(writes).toHaveLength(1);
    expect(dialogs()).toEqual([]);
    const versions = await serviceClient()!.files.listVersions(seed.own.transit);
    const kb = decimalText(Number(versions[0]!.byte_size) / 1024, 1);
    expect(notices()).toEqual([{ kind: "success", text: translate("Saved — {kb} kB.", { kb }) }]);
    expect(tabOf(tabId)).toMatchObject({ dirty: false, versionId: versions[0]!.id, versionNumber: versions[0]!.version });
  });

  it("on a catalogue kit opens Save As, which makes a new pattern and binds the tab", async () => {
    const { tabId } = await openTab(seed.library.camry);
    await runCommand("file.save");
    expect(dialogs()).toEqual(["saveAs"]);
    render(<DialogHost />);
    expect(screen.getByRole("dialog").textContent).toContain(translate("Save As — new shop pattern"));
    const name = screen.getByRole("textbox", { name: translate("Name") }) as HTMLInputElement;
    expect(document.activeElement).toBe(name);
    fireEvent.change(name, { target: { value: "  Camry hood, shop cut  " } });
    fireEvent.click(screen.getByRole("button", { name: translate("Create and save") }));
    await waitFor(() => expect(dialogs()).toEqual([]));
    const tab = tabOf(tabId);
    expect(tab.serverPatternId).not.toBe(seed.library.camry);
    expect(tab.title).toBe("Camry hood, shop cut");
    expect(notices().at(-1)).toEqual({ kind: "success", text: translate("Saved as “{name}” — Ctrl+S now writes into it.", { name: "Camry hood, shop cut" }) });
    const made = await serviceClient()!.files.getPattern(tab.serverPatternId!);
    expect(made).toMatchObject({ make: "Toyota", model: "Camry", title: "Camry hood, shop cut", part_number: "", area: "exterior" });
    expect(catalogueBrowserStore.getState().rows!.some((r) => r.id === made.id)).toBe(true);
    // Ctrl+S now writes into the new pattern without asking.
    await runCommand("file.save");
    expect(dialogs()).toEqual([]);
    expect((await serviceClient()!.files.listVersions(made.id)).map((v) => v.version)).toEqual([2, 1]);
  });

  it("asked not to ask, answers 'asked' on a kit and opens nothing", async () => {
    await openTab(seed.library.camry);
    expect(await save(false)).toBe("asked");
    expect(dialogs()).toEqual([]);
    expect(await versionWrites()).toEqual([]);
  });

  it("refuses without a document tab", async () => {
    expect(await save()).toBe("refused");
    await runCommand("file.saveAs");
    expect(notices()).toEqual([
      { kind: "warn", text: translate("Save") + translate(" — no document open.") },
      { kind: "warn", text: translate("Save As") + translate(" — no document open.") },
    ]);
  });

  it("sends a kit's year outside 1950..2100 as this year", async () => {
    const kit = patternCatalogue.get(seed.library.camry)!;
    patternCatalogue.set(kit.id, { ...kit, yearStart: 1949, model: "  ", title: null });
    const { tabId } = await openTab(seed.library.camry);
    await runCommand("file.saveAs");
    render(<DialogHost />);
    fireEvent.change(screen.getByRole("textbox", { name: translate("Name") }), { target: { value: "Old hood" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: translate("Name") }), { key: "Enter" });
    await waitFor(() => expect(dialogs()).toEqual([]));
    const made = await serviceClient()!.files.getPattern(tabOf(tabId).serverPatternId!);
    // The kit's last year (2023) would come before this year's start: the new pattern is left open-ended.
    expect([made.year_start, made.year_end, made.model, made.make]).toEqual([new Date().getFullYear(), null, "Old hood", "Toyota"]);
  });

  it("keeps the submit disabled for an empty drawing", async () => {
    const { engine } = await openTab(seed.library.camry);
    engine.selectAll();
    engine.remove();
    await runCommand("file.saveAs");
    render(<DialogHost />);
    fireEvent.change(screen.getByRole("textbox", { name: translate("Name") }), { target: { value: "Nothing" } });
    expect((screen.getByRole("button", { name: translate("Create and save") }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("reports a failed save for Save and keeps the tab dirty", async () => {
    const { tabId } = await openTab(seed.own.transit);
    docTabsStore.getState().setDirty(tabId, true);
    await fault(url, { path: "/rpc/create_pattern_version", times: 1, status: 500, body: { message: "disk full" } });
    expect(await save()).toBe("refused");
    expect(notices().at(-1)?.text.startsWith(translate("Save") + " — ")).toBe(true);
    expect(tabOf(tabId).dirty).toBe(true);
  });
});

describe("an edit made while a save is on its way", () => {
  it.each([
    ["Save", () => save()],
    ["autosave", () => autosaveRound()],
  ])("through %s stays unsaved: the tab keeps its dot, closing asks, and the next save stores it", async (_name, start) => {
    const { tabId, engine } = await openTab(seed.own.transit);
    Object.assign(engine.callbacks, { onDirty: (dirty: boolean) => docTabsStore.getState().setDirty(tabId, dirty) });
    const moved = () => engine.items()[0]!.bounds.x;
    engine.setSelection([engine.items()[0]!]);
    engine.nudge(10, 0);
    expect(tabOf(tabId).dirty).toBe(true);
    await fault(url, { path: "/rpc/create_pattern_version", times: 1, delayMs: 2000 });
    const saving = start();
    // The edit comes once the save's request has reached the service, which holds it a while.
    const onItsWay = async () => (await log(url)).filter((r) => r.at >= since && r.path === "/rpc/create_pattern_version" && r.status === null);
    await vi.waitFor(async () => expect(await onItsWay()).toHaveLength(1), { timeout: 60_000, interval: 20 });
    engine.nudge(25, 0);
    const after = moved();
    expect(await onItsWay(), "the save was still on its way when the edit came").toHaveLength(1);
    await saving;
    expect((await versionWrites()).length).toBe(1);
    expect(engine.isDirty()).toBe(true);
    expect(tabOf(tabId).dirty).toBe(true);
    closeTab(tabId);
    expect(closingStore.getState().asking).toBe(tabId);
    closingStore.setState({ asking: null, rest: [], savingTab: null });

    expect(await save()).toBe("saved");
    expect([engine.isDirty(), tabOf(tabId).dirty]).toEqual([false, false]);
    const stored = await serviceClient()!.files.openVersionText(tabOf(tabId).versionId!);
    const reopened = await openEngine(stored);
    expect(reopened.items()[0]!.bounds.x).toBeCloseTo(after, 3);
  });
});

describe("the Save dialog's history", () => {
  it("lists the newest eight of twelve versions and restores v3 as v13", async () => {
    const { tabId, engine } = await openTab(seed.own.fork);
    for (let n = (await serviceClient()!.files.listVersions(seed.own.fork))[0]!.version; n < 12; n++) await saveOwnTab(tabOf(tabId), engine, `step ${n}`);
    act(() => void workspaceStore.getState().openDialog("saveAs", { tabId, mode: "save" }));
    render(<DialogHost />);
    expect(screen.getByRole("dialog").textContent).toContain(translate("Save version"));
    await waitFor(() => expect(document.querySelectorAll(".savedlg__version")).toHaveLength(8));
    const shown = () => [...document.querySelectorAll<HTMLElement>(".savedlg__version")].map((e) => Number(e.dataset.version));
    expect(shown()).toEqual([12, 11, 10, 9, 8, 7, 6, 5]);
    const v3 = (await serviceClient()!.files.listVersions(seed.own.fork)).find((v) => v.version === 3)!;
    expect(await restoreTabVersion(tabId, engine, v3)).toMatchObject({ version: 13 });
    expect(notices().at(-1)).toEqual({ kind: "success", text: translate("Restored v{from} as v{to}, and loaded it.", { from: 3, to: 13 }) });
    // The dialog's own Restore button appends the next one and reloads its history.
    fireEvent.click(document.querySelector<HTMLElement>('.savedlg__version[data-version="5"] button')!);
    await waitFor(() => expect(notices().at(-1)?.text).toBe(translate("Restored v{from} as v{to}, and loaded it.", { from: 5, to: 14 })));
    await waitFor(() => expect(shown()[0]).toBe(14));
    expect(tabOf(tabId)).toMatchObject({ versionNumber: 14, dirty: false });
  });
});

describe("autosave", () => {
  it("reads its setting: minutes rounded and clamped, on only when true", async () => {
    const { readAutosave } = await import("./autosaveStore");
    expect([0, 90, "abc", 7.4].map((minutes) => readAutosave({ on: true, minutes }).minutes)).toEqual([1, 60, 5, 7]);
    expect(readAutosave({ on: "true", minutes: 5 }).on).toBe(false);
    autosaveStore.getState().setMinutes(0);
    expect(JSON.parse(localStorage.getItem("zeft.autosave.v1")!)).toEqual({ on: false, minutes: 1 });
  });

  it("a refused first save ends the round, failures in a row are reported once; the next round saves both and says it works again", async () => {
    const transit = await openTab(seed.own.transit);
    const fork = await openTab(seed.own.fork);
    const kit = await openTab(seed.library.camry);
    for (const t of [transit, fork, kit]) docTabsStore.getState().setDirty(t.tabId, true);
    await fault(url, { path: "/rpc/create_pattern_version", times: 2, status: 500, body: { message: "disk full" } });
    await autosaveRound();
    await autosaveRound();
    expect(notices().filter((n) => n.text.startsWith(translate("Autosave") + " — "))).toHaveLength(1);
    expect(await versionWrites()).toHaveLength(0);
    expect([tabOf(transit.tabId).dirty, tabOf(fork.tabId).dirty]).toEqual([true, true]);
    noticeStore.setState({ notices: [] });
    await autosaveRound();
    expect(await versionWrites()).toHaveLength(2);
    expect(notices()).toEqual([{ kind: "info", text: translate("Autosave is working again.") }]);
    expect([tabOf(transit.tabId).dirty, tabOf(fork.tabId).dirty, tabOf(kit.tabId).dirty]).toEqual([false, false, true]);
    const notes = (await serviceClient()!.files.listVersions(seed.own.fork)).map((v) => v.note);
    expect(notes[0]).toBe("Autosaved");
  });

  it("runs on its timer and never starts a tab's save twice", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const { tabId } = await openTab(seed.own.transit);
    docTabsStore.getState().setDirty(tabId, true);
    autosaveStore.getState().setMinutes(1);
    autosaveStore.getState().setOn(true);
    const stop = startAutosave();
    await fault(url, { path: "/rpc/create_pattern_version", times: 1, delayMs: 1500 });
    vi.advanceTimersByTime(60_000);
    await expect.poll(() => autosaveFlags.inProgress.has(tabId)).toBe(true);
    vi.advanceTimersByTime(60_000);
    await expect.poll(() => tabOf(tabId).dirty, { timeout: 10_000 }).toBe(false);
    expect(await versionWrites()).toHaveLength(1);
    autosaveStore.getState().setOn(false);
    docTabsStore.getState().setDirty(tabId, true);
    vi.advanceTimersByTime(120_000);
    stop();
    expect(await versionWrites()).toHaveLength(1);
  });
});
