import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { docTabsStore, initialDocTabs } from "../../service/documents/docTabs";
import { shortcutStore } from "../commands/shortcutStore";
import { f5Warning, installClipboardGuard, installContextMenuGuard, installReloadGuard, reloadWarning } from "./pageGuards";

let undo: Array<() => void> = [];

beforeEach(() => {
  undo = [installClipboardGuard(document), installReloadGuard(window), installContextMenuGuard(document)];
});

afterEach(() => {
  for (const step of undo) step();
  noticeStore.getState().clear();
  shortcutStore.getState().clear();
  docTabsStore.setState(initialDocTabs());
  document.body.innerHTML = "";
});

/** Presses a key on the focused element (or the body); answers whether the browser's default was cancelled. */
function press(init: KeyboardEventInit): boolean {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event.defaultPrevented;
}

const notices = () => noticeStore.getState().notices.map((n) => [n.kind, n.text]);

describe("the reload keys", () => {
  it("Ctrl+R held down: never reloads, warns once", () => {
    expect(press({ code: "KeyR", key: "r", ctrlKey: true })).toBe(true);
    for (let i = 0; i < 5; i++) expect(press({ code: "KeyR", key: "r", ctrlKey: true, repeat: true })).toBe(true);
    expect(notices()).toEqual([["warn", translate(reloadWarning)]]);
  });

  it.each([
    ["F5", { code: "F5", key: "F5" }, f5Warning],
    ["Ctrl+F5", { code: "F5", key: "F5", ctrlKey: true }, f5Warning],
    ["Command+R", { code: "KeyR", key: "r", metaKey: true }, reloadWarning],
    ["Ctrl+Shift+R", { code: "KeyR", key: "R", ctrlKey: true, shiftKey: true }, reloadWarning],
    ["Ctrl+R on a Cyrillic layout", { code: "KeyR", key: "к", ctrlKey: true }, reloadWarning],
  ] as const)("%s is cancelled with its warning", (_name, init, text) => {
    expect(press(init)).toBe(true);
    expect(notices()).toEqual([["warn", translate(text)]]);
  });

  it("leaves a bound chord to the workspace: no warning, the default still cancelled", () => {
    expect(shortcutStore.getState().bind("view.zoomOut", "F5")).toBeNull();
    expect(press({ code: "F5", key: "F5" })).toBe(true);
    expect(shortcutStore.getState().bind("view.zoomIn", "Ctrl+R")).toBeNull();
    expect(press({ code: "KeyR", key: "r", ctrlKey: true })).toBe(true);
    expect(notices()).toEqual([]);
    // Shift+F5 is not bound: it warns.
    expect(press({ code: "F5", key: "F5", shiftKey: true })).toBe(true);
    expect(notices()).toEqual([["warn", translate(f5Warning)]]);
  });

  it("other keys pass untouched", () => {
    expect(press({ code: "KeyR", key: "r" })).toBe(false);
    expect(press({ code: "KeyR", key: "r", altKey: true })).toBe(false);
    expect(press({ code: "F6", key: "F6" })).toBe(false);
    expect(notices()).toEqual([]);
  });

  it("is seen before a handler on the focused element can stop the key", () => {
    const input = document.createElement("input");
    input.addEventListener("keydown", (e) => e.stopPropagation());
    document.body.append(input);
    input.focus();
    expect(press({ code: "F5", key: "F5" })).toBe(true);
    expect(notices()).toHaveLength(1);
  });
});

describe("leaving the page", () => {
  function leave(): boolean {
    const event = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it("asks only while a document tab is open, saved or not", () => {
    expect(leave()).toBe(false);
    const home = docTabsStore.getState().docs[0]!;
    const picker = { ...home, id: "doc-2", kind: "picker" as const, title: "New tab" };
    docTabsStore.setState({ docs: [home, picker] });
    expect(leave()).toBe(false);
    const saved = { ...home, id: "doc-3", kind: "document" as const, patternId: "p1", title: "Hood" };
    docTabsStore.setState({ docs: [home, picker, saved] });
    expect(leave()).toBe(true);
  });
});

describe("clipboard and context menu", () => {
  function clip(type: "copy" | "cut" | "paste", target: Element): boolean {
    const event = new Event(type, { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  }

  function element(html: string): Element {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    document.body.append(holder);
    return holder.querySelector("[data-t]")!;
  }

  it.each([
    ["a text input", `<input data-t>`, false],
    ["a search field", `<input type="search" data-t>`, false],
    ["a number field", `<input type="number" data-t>`, false],
    ["a text area", `<textarea data-t></textarea>`, false],
    ["an editable element", `<div contenteditable="true"><span data-t>x</span></div>`, false],
    ["a plain div (the canvas)", `<div data-t></div>`, true],
    ["a check box", `<input type="checkbox" data-t>`, true],
    ["a switched-off editable element", `<div contenteditable="false"><span data-t>x</span></div>`, true],
  ] as const)("copy, cut and paste on %s: cancelled %s", (_name, html, cancelled) => {
    const target = element(html);
    expect([clip("copy", target), clip("cut", target), clip("paste", target)]).toEqual([cancelled, cancelled, cancelled]);
  });

  it("cancels the browser's context menu everywhere, also where a handler stops the event", () => {
    const target = element(`<div data-t></div>`);
    target.addEventListener("contextmenu", (e) => e.stopPropagation());
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});
