import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { ruDictionary } from "../../foundation/ruDictionary";
import { translate, type TextVars } from "../../foundation/translate";
import { resetServiceClientForTests } from "../../service/client";
import { docTabsStore } from "../../service/documents/docTabs";
import { DialogHost } from "../shell/dialogs";
import { runCommand } from "../shell/runCommand";
import { resetWorkspace, workspaceStore } from "../shell/workspaceStore";
import "./helpFeature";
import { placePhotoFile } from "../shell/tracePhoto";
import { releaseNotes } from "./releaseNotes";

// Rendering is slow on a busy machine: allow for it.
vi.setConfig({ testTimeout: 30_000 });

const trace = vi.hoisted(() => ({ load: vi.fn(async (_file: Blob): Promise<unknown> => ({ naturalWidth: 4, naturalHeight: 3 })) }));
vi.mock("../../editor/trace/tracePhoto", async (original) => ({ ...(await original<object>()), loadTraceImage: trace.load }));

function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

beforeEach(() => {
  localStorage.clear();
  resetWorkspace();
  trace.load.mockClear();
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
  docTabsStore.setState(docTabsStore.getInitialState(), true);
});

describe("the help commands", () => {
  it("open About, What is new with every release, and Photo from Phone through runCommand", async () => {
    resetServiceClientForTests({ url: "" });
    render(<DialogHost />);
    await act(() => runCommand("help.about"));
    expect(screen.getByRole("dialog", { name: ru("About ZEFT Software") })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: ru("Close") }));
    expect(screen.queryByRole("dialog")).toBeNull();

    await act(() => runCommand("help.whatsNew"));
    expect([...document.querySelectorAll<HTMLElement>("[data-version]")].map((e) => e.dataset.version)).toEqual(releaseNotes.map((n) => n.version));
    fireEvent.click(screen.getByRole("button", { name: ru("Got it") }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(localStorage.getItem("zeft.whatsNew.seen")).toBe("1.0.76");

    await act(() => runCommand("file.photoFromPhone"));
    expect(screen.getByRole("dialog", { name: ru("Photo from Phone") })).toBeTruthy();
    expect(screen.getByText(ru("Sign in to the pattern server first."))).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: ru("Close") }));
    expect(workspaceStore.getState().dialogs).toEqual([]);
  });
});

describe("placePhotoFile", () => {
  it("refuses without a document", async () => {
    await expect(placePhotoFile(new Blob([]))).rejects.toThrow(translate("Place Photo for Tracing") + translate(" — no document open."));
    expect(trace.load).not.toHaveBeenCalled();
  });

  it("places the picture on the current document and opens the trace strip at the suggested threshold", async () => {
    docTabsStore.setState({ activeId: "t1" });
    const tab = "t1";
    const engine = { content: {}, placeTracePhoto: vi.fn(() => 97), currentTool: () => "select", setTool: vi.fn(), previewTraceMask: vi.fn(), activate: vi.fn() };
    workspaceStore.getState().attachEngine(tab, engine as unknown as EditorEngine);
    const file = new File([new Uint8Array([1])], "hood.png", { type: "image/png" });
    await placePhotoFile(file);
    expect(trace.load).toHaveBeenCalledWith(file);
    expect(engine.placeTracePhoto).toHaveBeenCalledWith({ naturalWidth: 4, naturalHeight: 3 });
    expect(workspaceStore.getState().strip).toBe("trace");
    expect(workspaceStore.getState().stripValues.threshold).toBe("97");
  });

  it("passes on a picture that does not decode, and opens nothing", async () => {
    docTabsStore.setState({ activeId: "t1" });
    const tab = "t1";
    const engine = { content: {}, placeTracePhoto: vi.fn(() => 97) };
    workspaceStore.getState().attachEngine(tab, engine as unknown as EditorEngine);
    trace.load.mockRejectedValueOnce(new Error("That file is not a photo this program can read (JPG or PNG)."));
    await expect(placePhotoFile(new Blob([]))).rejects.toThrow("That file is not a photo this program can read (JPG or PNG).");
    expect(engine.placeTracePhoto).not.toHaveBeenCalled();
    expect(workspaceStore.getState().strip).toBeNull();
  });
});
