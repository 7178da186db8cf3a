import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { askStore } from "../../foundation/ask";
import { ruDictionary } from "../../foundation/ruDictionary";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate, type TextVars } from "../../foundation/translate";
import { initialUpdateFields, updateStore } from "../../foundation/update/updateStore";
import { docTabsStore, initialDocTabs, type DocTab } from "../../service/documents/docTabs";
import { sessionStore, type SessionUser } from "../../service/session";
import { providePreUpdateSave } from "./preUpdate";
import { tabLabel } from "./TabStrip";
import { TitleBar } from "./TitleBar";

// Rendering is slow on a busy machine: allow for it.
vi.setConfig({ testTimeout: 30_000 });

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

const g = globalThis as Record<string, unknown>;
const user: SessionUser = { id: "u1", email: "a@b.c", shopId: "s1", shopName: "Плёнка и Ко", role: "owner", mustChangePassword: false };

function show(onSupport = vi.fn()) {
  render(
    <MemoryRouter initialEntries={["/editor"]}>
      <Routes>
        <Route path="/editor" element={<TitleBar onSupport={onSupport} />} />
        <Route path="/login" element={<div data-testid="login" />} />
      </Routes>
    </MemoryRouter>,
  );
  return onSupport;
}

beforeEach(() => {
  updateStore.setState({ ...initialUpdateFields });
  sessionStore.setState({ user: null });
});

afterEach(() => {
  cleanup();
  clearHooks();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the title bar", () => {
  it("asks before signing out with unsaved tabs: Cancel keeps everything, the dangerous choice signs out", async () => {
    const home = initialDocTabs().docs[0]!;
    const doc = (id: string, title: string, dirty: boolean): DocTab => ({ ...home, id, kind: "document", patternId: id, title, dirty });
    docTabsStore.setState({ docs: [home, doc("d1", "Hood", true), doc("d2", "Door", false), doc("d3", "Roof", true)], activeId: "d1" });
    const signOut = vi.fn(async () => {});
    sessionStore.setState({ user, signOut });
    show();
    const titles = docTabsStore.getState().docs.filter((t) => t.dirty).map(tabLabel);
    expect(titles).toHaveLength(2);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: ru("Sign out") })));
    const asked = askStore.getState().pending!;
    expect(asked).toMatchObject({
      text: ru("Unsaved changes in {titles}. Sign out and lose them?", { titles: titles.join(", ") }),
      ok: ru("Sign out without saving"),
      danger: true,
    });
    await act(async () => askStore.getState().answer(false));
    expect(signOut).not.toHaveBeenCalled();
    expect(screen.queryByTestId("login")).toBeNull();
    expect(docTabsStore.getState().docs.filter((t) => t.dirty)).toHaveLength(2);

    await act(async () => fireEvent.click(screen.getByRole("button", { name: ru("Sign out") })));
    await act(async () => askStore.getState().answer(true));
    expect(signOut).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("login")).toBeTruthy();
    docTabsStore.setState(initialDocTabs());
  });

  it("shows the shop's name, Support and Sign out, which signs out and goes to /login", async () => {
    const signOut = vi.fn(async () => {});
    sessionStore.setState({ user, signOut });
    const onSupport = show();
    expect(screen.getByText("Плёнка и Ко")).toBeTruthy();
    const support = screen.getByRole("button", { name: ru("Support") });
    expect(support.title).toBe(ru("Reach ZEFT — the address, and what to tell them"));
    fireEvent.click(support);
    expect(onSupport).toHaveBeenCalledTimes(1);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: ru("Sign out") })));
    expect(signOut).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("login")).toBeTruthy();
  });

  it("offers Sign in to nobody, which goes to /login", () => {
    show();
    expect(screen.queryByRole("button", { name: ru("Sign out") })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: ru("Sign in") }));
    expect(screen.getByTestId("login")).toBeTruthy();
  });

  it("offers the update by its stage and runs the pre-update save and install from the button", async () => {
    const run = vi.fn(async () => {});
    const unprovide = providePreUpdateSave(run);
    show();
    expect(screen.queryByTestId("update-offer")).toBeNull();
    act(() => updateStore.getState().set({ stage: "available", version: "1.0.77", notes: null }));
    const offer = screen.getByTestId("update-offer");
    expect(offer.textContent).toBe(ru("Update to {version}", { version: "1.0.77" }));
    expect(offer.title).toBe(ru("Install version {version} and restart", { version: "1.0.77" }));
    act(() => updateStore.getState().set({ notes: "Быстрее раскладка" }));
    expect(screen.getByTestId("update-offer").title).toBe("Быстрее раскладка");
    await act(async () => fireEvent.click(screen.getByTestId("update-offer")));
    expect(run).toHaveBeenCalledTimes(1);
    unprovide();

    act(() => updateStore.getState().set({ stage: "installing", progress: null }));
    expect(screen.getByTestId("update-offer").textContent).toBe(ru("Installing…"));
    act(() => updateStore.getState().set({ progress: 40 }));
    expect(screen.getByTestId("update-offer").textContent).toBe(ru("Installing… {percent}%", { percent: 40 }));
    act(() => updateStore.getState().set({ stage: "ready" }));
    expect(screen.getByTestId("update-offer").textContent).toBe(ru("Restarting…"));
  });

  it("shows the window buttons 120 ms after entering full screen, and Exit full screen leaves it", async () => {
    vi.useFakeTimers();
    let fullscreen = false;
    const win = {
      isFullscreen: vi.fn(() => fullscreen),
      setFullscreen: vi.fn((on: boolean) => void (fullscreen = on)),
      minimise: vi.fn(),
      close: vi.fn(),
    };
    g.__win = win;
    show();
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.queryByTestId("window-buttons")).toBeNull();

    fullscreen = true;
    window.dispatchEvent(new Event("resize"));
    await act(async () => vi.advanceTimersByTimeAsync(119));
    expect(screen.queryByTestId("window-buttons")).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByRole("button", { name: ru("Minimise the window") }).title).toBe(ru("Minimise the window"));
    expect(screen.getByRole("button", { name: ru("Close the window") }).textContent).toBe("✕");
    const exit = screen.getByRole("button", { name: ru("Exit full screen") });
    expect(exit.title).toBe(ru("Leave full screen and bring the window's own title bar back"));

    fireEvent.click(screen.getByRole("button", { name: ru("Minimise the window") }));
    fireEvent.click(screen.getByRole("button", { name: ru("Close the window") }));
    await act(async () => fireEvent.click(exit));
    expect(win.setFullscreen).toHaveBeenCalledWith(false);
    expect(win.minimise).toHaveBeenCalledTimes(1);
    expect(win.close).toHaveBeenCalledTimes(1);
    await act(async () => vi.advanceTimersByTimeAsync(120));
    expect(screen.queryByTestId("window-buttons")).toBeNull();
  });
});
