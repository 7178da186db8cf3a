// @vitest-environment jsdom
//
// Unsaved drawings across the boot gate: the workspace behind the real gate,
// session, tab and workspace stores, a fixture catalogue and real engines; the
// service's answers are stood in for on the client.
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import paper from "paper";
import { MemoryRouter, Route, Routes, useNavigate, type NavigateFunction } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { ourFile, part, square } from "../../editor/testing/fixtures";
import { askStore } from "../../foundation/ask";
import { translate } from "../../foundation/translate";
import type { AuthSnapshot } from "../../service/account";
import { resetServiceClientForTests, serviceClient, type ServiceClient } from "../../service/client";
import { patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore, homeTabId, initialDocTabs } from "../../service/documents/docTabs";
import { sessionStore } from "../../service/session";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { BootGate, resetBootGateForTests } from "../BootGate";
import { closeTab, closingStore } from "../saving/closing";
import { EditorShell } from "./EditorShell";
import { keptDrawingsForTests, resetKeptDrawingsForTests } from "./keptDrawings";
import { registerShellPart, resetShellSlotsForTests } from "./slots";
import { TitleBar } from "./TitleBar";
import { resetWorkspace, workspaceStore } from "./workspaceStore";

configure({ asyncUtilTimeout: 8000 });
// Each case mounts the whole shell and real engines, twice: allow for a busy machine.
vi.setConfig({ testTimeout: 30_000 });

// jsdom draws no canvas: a view without an element is not visible (see EditorShell.test).
const isVisible = paper.View.prototype.isVisible;
paper.View.prototype.isVisible = function (this: paper.View & { _element?: unknown }) {
  return this._element ? isVisible.call(this) : false;
};

const stored = ourFile(square("hood", 0, 0, 96) + square("roof", 200, 0, 96));

function entry(id: string, title: string): CatalogueEntry {
  return {
    id,
    library: "Shop",
    make: "Audi",
    model: "A4",
    yearStart: 2020,
    yearEnd: null,
    area: "Exterior",
    title,
    remote: false,
    imported: false,
    load: async () => stored,
  } as CatalogueEntry;
}

function snapshot(id: string): AuthSnapshot {
  return {
    user: { id, email: `${id}@shop.test` },
    profile: { id, email: `${id}@shop.test`, shop_id: "shop-1", role: "owner", must_change_password: false, created_at: "2026-01-01T00:00:00Z" },
    shop: null,
    accessToken: "token",
    expiresAt: null,
  };
}

let go: NavigateFunction = () => {};
function Probe() {
  go = useNavigate();
  return null;
}

function showWorkspace() {
  render(
    <MemoryRouter initialEntries={["/home"]}>
      <Routes>
        <Route path="/login" element={<div data-testid="login" />} />
        <Route
          element={
            <BootGate>
              <EditorShell />
            </BootGate>
          }
        >
          <Route path="/home" />
          <Route path="/editor" />
        </Route>
      </Routes>
      <Probe />
    </MemoryRouter>,
  );
}

let client: ServiceClient;
const tabs = () => docTabsStore.getState();
const tabOf = (id: string) => tabs().docs.find((t) => t.id === id);
const engineOf = (id: string) => workspaceStore.getState().engines[id];
const left = (engine: EditorEngine, name: string) => Math.round(part(engine, name).bounds.left);

/** Opens two patterns and moves the hood of the first: Hood is unsaved, Door is not. */
async function workOnTwoTabs(): Promise<{ hood: string; door: string; movedTo: number }> {
  const door = tabs().open("door")!;
  const hood = tabs().open("hood")!;
  await waitFor(() => expect(engineOf(hood)?.items()).toHaveLength(2));
  await waitFor(() => expect(engineOf(door)?.items()).toHaveLength(2));
  const engine = engineOf(hood)!;
  const before = left(engine, "hood");
  act(() => {
    engine.setSelection([part(engine, "hood")]);
    engine.nudge(48, 0);
  });
  const movedTo = left(engine, "hood");
  expect(movedTo).not.toBe(before);
  expect(tabOf(hood)!.dirty).toBe(true);
  expect(tabOf(door)!.dirty).toBe(false);
  return { hood, door, movedTo };
}

/** The session the gateway client holds is gone: re-reading the user finds nobody. */
async function sessionFoundGone(): Promise<void> {
  vi.mocked(client.auth.current).mockResolvedValue(null);
  await act(async () => sessionStore.getState().refreshUser());
  await waitFor(() => expect(screen.getByTestId("login")).toBeTruthy());
}

async function signInAs(id: string): Promise<void> {
  await act(async () => sessionStore.getState().signIn(`${id}@shop.test`, "secret-password"));
  act(() => {
    go("/editor");
  });
}

beforeEach(async () => {
  resetServiceClientForTests({ url: "http://127.0.0.1:9", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  client = serviceClient()!;
  vi.spyOn(client.auth, "current").mockResolvedValue(snapshot("anna"));
  vi.spyOn(client.auth, "signIn").mockImplementation(async (email: string) => snapshot(email.split("@")[0]!));
  vi.spyOn(client.auth, "signOut").mockResolvedValue(undefined);
  vi.spyOn(client.auth, "legalState").mockResolvedValue([]);
  localStorage.clear();
  patternCatalogue.clear();
  patternCatalogue.set("hood", entry("hood", "Hood"));
  patternCatalogue.set("door", entry("door", "Door"));
  docTabsStore.setState(initialDocTabs());
  resetWorkspace();
  resetKeptDrawingsForTests();
  resetBootGateForTests();
  closingStore.setState({ asking: null, rest: [], savingTab: null });
  resetShellSlotsForTests();
  registerShellPart("titleBar", "title-bar", () => <TitleBar />);
  sessionStore.setState(sessionStore.getInitialState(), true);
  await sessionStore.getState().init();
  expect(sessionStore.getState().user?.id).toBe("anna");
});

afterEach(() => {
  cleanup();
  resetShellSlotsForTests();
  resetKeptDrawingsForTests();
  sessionStore.setState(sessionStore.getInitialState(), true);
  resetServiceClientForTests(null);
  vi.restoreAllMocks();
});

describe("unsaved drawings when the workspace goes away on its own", () => {
  it("come back after the session was found gone and the same user signs in: moved, unsaved, and closing asks", async () => {
    showWorkspace();
    const { hood, door, movedTo } = await workOnTwoTabs();
    await sessionFoundGone();
    // Nothing was asked, and the tabs are still there.
    expect(askStore.getState().pending).toBeNull();
    expect(tabs().docs.map((t) => t.id)).toEqual([homeTabId, door, hood]);
    expect(keptDrawingsForTests()).toMatchObject({ userId: "anna", drawings: [{ tabId: hood, title: "Hood" }] });

    await signInAs("anna");
    await waitFor(() => expect(engineOf(hood)?.items()).toHaveLength(2));
    const engine = engineOf(hood)!;
    expect(left(engine, "hood")).toBe(movedTo);
    expect(engine.isDirty()).toBe(true);
    expect(tabOf(hood)!.dirty).toBe(true);
    expect(screen.getByTestId("window-title").textContent).toBe("ZEFT Software — Hood.svg *");
    // The clean tab opened its stored file again, and stays clean.
    await waitFor(() => expect(engineOf(door)?.items()).toHaveLength(2));
    expect(left(engineOf(door)!, "hood")).toBe(0);
    expect(tabOf(door)!.dirty).toBe(false);
    expect(keptDrawingsForTests()!.drawings).toEqual([]);

    act(() => closeTab(hood));
    expect(closingStore.getState().asking).toBe(hood);
    expect(tabOf(hood)).toBeDefined();
  });

  it("come back when a blocking legal document is accepted", async () => {
    showWorkspace();
    const { hood, movedTo } = await workOnTwoTabs();
    act(() => sessionStore.getState().setLegalBlocking(["Terms of Service and Licence Agreement"]));
    await waitFor(() => expect(screen.queryByTestId("window-title")).toBeNull());
    expect(engineOf(hood)).toBeUndefined();
    expect(askStore.getState().pending).toBeNull();

    act(() => sessionStore.getState().setLegalBlocking([]));
    await waitFor(() => expect(engineOf(hood)?.items()).toHaveLength(2));
    expect(left(engineOf(hood)!, "hood")).toBe(movedTo);
    expect(engineOf(hood)!.isDirty()).toBe(true);
    expect(tabOf(hood)!.dirty).toBe(true);
  });

  it("are dropped, and the tabs closed, when another user signs in", async () => {
    showWorkspace();
    await workOnTwoTabs();
    await sessionFoundGone();
    expect(keptDrawingsForTests()!.drawings).toHaveLength(1);

    await signInAs("boris");
    expect(keptDrawingsForTests()).toBeNull();
    expect(tabs().docs.map((t) => t.id)).toEqual([homeTabId]);
    expect(Object.keys(workspaceStore.getState().engines)).toEqual([]);
  });
});

describe("signing out by choice", () => {
  it("asks, and after the answer to lose the changes keeps nothing: the tab opens its stored file, clean", async () => {
    showWorkspace();
    const { hood } = await workOnTwoTabs();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: translate("Sign out") })));
    expect(askStore.getState().pending?.text).toBe(translate("Unsaved changes in {titles}. Sign out and lose them?", { titles: "Hood" }));
    await act(async () => askStore.getState().answer(true));
    await waitFor(() => expect(screen.getByTestId("login")).toBeTruthy());
    expect(keptDrawingsForTests()).toBeNull();
    expect(tabOf(hood)!.dirty).toBe(false);

    await signInAs("anna");
    await waitFor(() => expect(engineOf(hood)?.items()).toHaveLength(2));
    expect(left(engineOf(hood)!, "hood")).toBe(0);
    expect(engineOf(hood)!.isDirty()).toBe(false);
    expect(tabOf(hood)!.dirty).toBe(false);
  });
});
