// The import flow with the real readers, the real tab store and the real
// notices, fed with Debian hp2xx's plotter samples and small files of our own.
import { readFileSync } from "node:fs";
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { MemoryRouter } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { noticeStore } from "../../foundation/notices";
import { measureShown } from "../../foundation/shownUnits";
import { setUnits } from "../../foundation/units";
import { patternCatalogue } from "../../service/documents/catalogue";
import { docTabsStore, homeTabId, initialDocTabs } from "../../service/documents/docTabs";
import { openImportChooser } from "../../shop/library/importChooser";
import "../features";
import { runCommand } from "../shell/runCommand";
import { reportTabOpening, tabStackMounted, type TabOpening } from "../shell/tabOpenings";
import { EditorShell } from "../shell/EditorShell";
import { ImportFileInput } from "./ImportFileInput";
import { importChosenFiles, importSizeText, importTitle, type ChosenFile } from "./importFlow";
import { ascii, shown } from "./testing/importTexts";

const samples = "/usr/share/doc/hp2xx/hp-tests";
const sample = (name: string) => new File([readFileSync(`${samples}/${name}`)], name);
const textFile = (name: string, text: string) => new File([ascii(text) as Uint8Array<ArrayBuffer>], name);
/** One inch square, drawn at the plotter's 1016 units per inch. */
const square = (name: string) => textFile(name, "IN;PU0,0;PD1016,0,1016,1016;");

const chooser = () => {
  const input = document.getElementById("import-file");
  if (!(input instanceof HTMLInputElement)) throw new Error("no import chooser");
  return input;
};
const notices = () => noticeStore.getState().notices.map((n) => [n.kind, n.text]);
const tabs = () => docTabsStore.getState();
const activeTab = () => tabs().docs.find((t) => t.id === tabs().activeId);

const oneInchNote = shown("Read at 1016 plotter units per inch. Check the size against the real part.");
const notReadable = `${shown("This file is not one this program can read.")} ${shown(
  "It can read SVG, PDF, EPS, HP-GL plotter and SignLab files (.svg, .pdf, .eps, .ai, .plt, .cwe, .cdl).",
)}`;

beforeEach(() => {
  setUnits("imperial");
  docTabsStore.setState(initialDocTabs());
  noticeStore.getState().clear();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the imported pattern's title and size", () => {
  it.each([
    ["colors.hp", "colors"],
    ["door.front.svg", "door.front"],
    ["plotfile", "plotfile"],
    [".svg", ".svg"],
  ])("%s is titled %s", (name, title) => {
    expect(importTitle(name)).toBe(title);
  });

  it.each([
    // The page the file declares, where nothing it draws can be measured (the drawn size: importSize.test.ts).
    [`<svg width="1.377953in" height="2.5in">`, "", "imperial", " — 1.38 × 2.50 in"],
    [`<svg height='25.4mm' width="50.8mm" viewBox="0 0 2 1">`, "", "metric", " — 50.8 × 25.4 mm"],
    [`<svg:svg xmlns:svg="http://www.w3.org/2000/svg" width="96" height="48">`, "", "imperial", " — 1.00 × 0.50 in"],
    [`<svg viewBox="0 0 10 10">`, "", "imperial", ""],
    [`<svg width="100%" height="3in">`, "", "imperial", ""],
  ] as const)("%s%s → %j", (markup, body, units, size) => {
    setUnits(units);
    expect(importSizeText(`${markup}${body}</svg>`)).toBe(measureShown(size));
  });
});

describe("one file", () => {
  it("colors.hp chosen in a picker turns the picker into the document, then tells the size and its notes", async () => {
    const picker = tabs().openPicker();
    await importChosenFiles([sample("colors.hp")]);
    expect(tabs().docs.map((t) => [t.id, t.kind, t.title])).toEqual([
      [homeTabId, "home", "Home"],
      [picker, "document", "colors"],
    ]);
    expect(tabs().activeId).toBe(picker);
    const entry = patternCatalogue.get(activeTab()?.patternId ?? "");
    expect(entry?.library).toBe("Imported");
    expect(entry?.id).toMatch(/^imported-\d+$/);
    expect(await entry?.load()).toContain(`width="1.377953in"`);
    expect(notices()).toEqual([
      [
        "success",
        shown("Imported {format}: {n} contour(s){size}. Check the size against the real part.", {
          format: "HP-GL",
          n: 7,
          size: measureShown(" — 1.38 × 1.38 in"),
        }),
      ],
      ["warn", oneInchNote],
      ["warn", shown("The file used {n} pens ({pens}); every contour comes in on the cut layer.", { n: 7, pens: "1, 2, 3, 4, 5, 6, 7" })],
    ]);
  });

  it("with the Home tab active a new tab opens, and the size follows the unit system", async () => {
    setUnits("metric");
    await importChosenFiles([square("square.plt")]);
    expect(tabs().docs.map((t) => [t.kind, t.title])).toEqual([
      ["home", "Home"],
      ["document", "square"],
    ]);
    expect(activeTab()?.title).toBe("square");
    expect(notices()[0]?.[1]).toBe(
      shown("Imported {format}: {n} contour(s){size}. Check the size against the real part.", {
        format: "HP-GL",
        n: 1,
        size: measureShown(" — 25.4 × 25.4 mm"),
      }),
    );
  });

  it.each([
    ["a.svg", "", `${shown("That file is empty.")} a.svg`],
    ["notes.txt", "Words, only words, and nothing a cutter could follow.", notReadable],
    ["words.svg", `<svg xmlns="http://www.w3.org/2000/svg"><text>Hi</text></svg>`, `${shown("This SVG draws nothing.")} ${shown("It parsed, but carries no paths or shapes.")}`],
  ])("%s is refused with one warning and opens nothing", async (name, text, warning) => {
    await importChosenFiles([textFile(name, text)]);
    expect(notices()).toEqual([["warn", warning]]);
    expect(tabs().docs).toHaveLength(1);
  });

  it("a file whose reading throws is reported for the file by name", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const broken: ChosenFile = { name: "notes.svg", size: 1024, arrayBuffer: () => Promise.reject(new Error("the disk went away")) };
    await importChosenFiles([broken]);
    const [only, ...rest] = noticeStore.getState().notices;
    expect(rest).toEqual([]);
    expect(only?.kind).toBe("error");
    expect(only?.text.startsWith(`${shown("Could not read {name}", { name: "notes.svg" })} — `)).toBe(true);
    expect(only?.text).toContain("the disk went away");
    expect(tabs().docs).toHaveLength(1);
  });

  it.each([
    ["just above 256 MiB", 256 * 1024 * 1024 + 1],
    ["several gigabytes", 6 * 1024 ** 3],
  ])("a file of %s is refused by its size before a byte is read", async (_, size) => {
    const arrayBuffer = vi.fn(() => Promise.resolve(new ArrayBuffer(0)));
    await importChosenFiles([{ name: "huge.pdf", size, arrayBuffer }]);
    expect(arrayBuffer).not.toHaveBeenCalled();
    expect(notices()).toEqual([["warn", shown("{file} is larger than 256 MB — import a smaller file.", { file: "huge.pdf" })]]);
    expect(tabs().docs).toHaveLength(1);
  });

  it("a file of exactly 256 MiB is still read", async () => {
    const bytes = ascii("IN;PU0,0;PD1016,0,1016,1016;");
    const arrayBuffer = vi.fn(() => Promise.resolve(bytes.slice().buffer as ArrayBuffer));
    await importChosenFiles([{ name: "edge.plt", size: 256 * 1024 * 1024, arrayBuffer }]);
    expect(arrayBuffer).toHaveBeenCalledOnce();
    expect(tabs().docs).toHaveLength(2);
  });

  it("a tab that cannot be opened is an error naming the file", async () => {
    const open = tabs().open;
    docTabsStore.setState({ open: () => null });
    try {
      await importChosenFiles([square("lost.plt")]);
    } finally {
      docTabsStore.setState({ open });
    }
    expect(notices()).toEqual([["error", shown("{name} — could not be opened.", { name: "lost.plt" })]]);
  });
});

describe("success only once the drawing opened in its tab", () => {
  // The tests stand in for the tab stack: they say what came of opening each new tab.
  let unmount: () => void;
  beforeEach(() => {
    unmount = tabStackMounted();
  });
  afterEach(() => unmount());

  /** Imports `files`, then answers each new document tab's opening in turn with `answer` (by title). */
  async function importAnswering(files: File[], answer: (title: string) => TabOpening): Promise<void> {
    const done = importChosenFiles(files);
    const answered = new Set<string>();
    while (answered.size < files.length) {
      await vi.waitFor(() => expect(tabs().docs.filter((t) => t.kind === "document" && !answered.has(t.id)).length).toBeGreaterThan(0));
      for (const tab of tabs().docs.filter((t) => t.kind === "document" && !answered.has(t.id))) {
        answered.add(tab.id);
        // The flow waits on the tab right after opening it; its answer comes later, from the canvas.
        await Promise.resolve();
        reportTabOpening(tab.id, answer(tab.title));
      }
    }
    await done;
  }

  it("a drawing that opens is reported as imported, after it opened", async () => {
    await importAnswering([square("square.plt")], () => ({ kind: "open" }));
    expect(notices()[0]).toEqual([
      "success",
      shown("Imported {format}: {n} contour(s){size}. Check the size against the real part.", { format: "HP-GL", n: 1, size: measureShown(" — 1.00 × 1.00 in") }),
    ]);
  });

  it("gives the size the opened drawing measured, without reading the file again", async () => {
    await importAnswering([square("square.plt")], () => ({ kind: "open", sizeIn: { widthIn: 2, heightIn: 3 } }));
    expect(notices()[0]).toEqual([
      "success",
      shown("Imported {format}: {n} contour(s){size}. Check the size against the real part.", { format: "HP-GL", n: 1, size: measureShown(" — 2.00 × 3.00 in") }),
    ]);
  });

  it.each([
    ["could not be opened", { kind: "failed", message: "Не удалось разобрать файл" } as const, "Не удалось разобрать файл"],
    ["has nothing to draw", { kind: "empty" } as const, shown("{file} has nothing this reader can draw: no path or shape in it could be read as an outline. Check the file in the program that made it.", { file: "square" })],
    ["was closed first", { kind: "closed" } as const, shown("Its tab was closed before the drawing opened.")],
  ])("a drawing that %s gives the failure alone", async (_what, opening, why) => {
    await importAnswering([square("square.plt")], () => opening);
    expect(noticeStore.getState().notices.map((n) => [n.kind, n.text, n.detail])).toEqual([
      ["error", shown("{name} — could not be opened.", { name: "square.plt" }), why],
    ]);
  });

  it("several files count only those whose drawings opened", async () => {
    await importAnswering([square("a.plt"), square("b.plt"), square("c.plt")], (title) => (title === "b" ? { kind: "failed", message: "broken" } : { kind: "open" }));
    expect(notices().slice(0, 2)).toEqual([
      ["success", shown("Opened {n} of {total} file(s), each in its own tab. Check the sizes against the real parts.", { n: 2, total: 3 })],
      ["warn", shown("Could not read: {names}. Open them one at a time to see why.", { names: "b.plt" })],
    ]);
  });
});

describe("several files", () => {
  it("25 chosen with two damaged among the first 20: 20 read, 18 opened, both named, the rest told to wait", async () => {
    const files = Array.from({ length: 25 }, (_, k) =>
      k === 3 ? textFile("empty.plt", "") : k === 11 ? textFile("torn.plt", "IN;SC0,100,0,100;PD5,5;") : square(`part-${k}.plt`),
    );
    await importChosenFiles(files);
    const documents = tabs().docs.filter((t) => t.kind === "document");
    expect(documents).toHaveLength(18);
    expect(documents.map((t) => t.title)).not.toContain("part-20");
    expect(activeTab()?.title).toBe("part-19");
    expect(notices().slice(0, 4)).toEqual([
      [
        "success",
        shown("Opened {n} of {total} file(s), each in its own tab. Check the sizes against the real parts.", { n: 18, total: 20 }),
      ],
      ["warn", shown("Could not read: {names}. Open them one at a time to see why.", { names: "empty.plt, torn.plt" })],
      ["warn", shown("Only the first {n} files were opened. Select the rest and import them next.", { n: 20 })],
      ["warn", oneInchNote],
    ]);
  });

  it("two HP-GL files tell the shared 1016 note once, each other note once", async () => {
    await importChosenFiles([sample("colors.hp"), square("square.plt")]);
    const texts = notices().map(([, text]) => text);
    expect(texts.filter((t) => t === oneInchNote)).toHaveLength(1);
    expect(texts).toHaveLength(3);
    expect(tabs().docs.map((t) => t.title)).toEqual(["Home", "colors", "square"]);
  });

  it("when every file fails the summary is a warning, and only failures that are not refusals reach the console", async () => {
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const broken: ChosenFile = { name: "gone.svg", size: 1024, arrayBuffer: () => Promise.reject(new Error("gone")) };
    await importChosenFiles([textFile("a.svg", ""), broken]);
    expect(notices()).toEqual([
      ["warn", shown("Opened {n} of {total} file(s), each in its own tab. Check the sizes against the real parts.", { n: 0, total: 2 })],
      ["warn", shown("Could not read: {names}. Open them one at a time to see why.", { names: "a.svg, gone.svg" })],
    ]);
    expect(consoleError.mock.calls.map((c) => c[0])).toEqual(["Could not read gone.svg"]);
    expect(tabs().docs).toHaveLength(1);
  });

  it("a picker active while several arrive stays a picker; each file gets its own tab", async () => {
    const picker = tabs().openPicker();
    await importChosenFiles([square("a.plt"), square("b.plt")]);
    expect(tabs().docs.map((t) => [t.kind, t.title])).toEqual([
      ["home", "Home"],
      ["document", "a"],
      ["document", "b"],
    ]);
    expect(tabs().docs.some((t) => t.id === picker)).toBe(true);
  });
});

describe("the hidden chooser", () => {
  it("opens on the window event, takes several files of the accepted types, and is emptied after a choice", async () => {
    render(<ImportFileInput />);
    const input = chooser();
    expect(input.type).toBe("file");
    expect(input.multiple).toBe(true);
    expect(input.hidden).toBe(true);
    expect(input.accept).toBe(".svg,.eps,.ps,.ai,.plt,.hpgl,.hgl,.cwe,.ppf,.cdl,.pdf");
    const click = vi.spyOn(input, "click").mockImplementation(() => undefined);
    act(() => openImportChooser());
    expect(click).toHaveBeenCalledTimes(1);

    Object.defineProperty(input, "files", { configurable: true, value: [sample("colors.hp"), square("square.plt")] });
    const cleared = vi.fn();
    Object.defineProperty(input, "value", { configurable: true, get: () => "C:\\fakepath\\colors.hp", set: cleared });
    await act(async () => {
      fireEvent.change(input);
    });
    await vi.waitFor(() => expect(tabs().docs).toHaveLength(3));
    expect(cleared).toHaveBeenCalledWith("");
  });

  it("opens on the command file.import, with or without a document open", async () => {
    render(<ImportFileInput />);
    const click = vi.spyOn(chooser(), "click").mockImplementation(() => undefined);
    await act(() => runCommand("file.import"));
    expect(click).toHaveBeenCalledTimes(1);
    expect(notices()).toEqual([]);
  });

  it("is mounted by the editor shell among its hidden inputs, listening from the start", async () => {
    render(
      <MemoryRouter initialEntries={["/home"]}>
        <EditorShell />
      </MemoryRouter>,
    );
    const input = chooser();
    expect(input.closest("[hidden]")).toBeTruthy();
    const click = vi.spyOn(input, "click").mockImplementation(() => undefined);
    act(() => openImportChooser());
    await act(() => runCommand("file.import"));
    expect(click).toHaveBeenCalledTimes(2);
  });

  it("stops listening once unmounted", () => {
    const view = render(<ImportFileInput />);
    const click = vi.spyOn(chooser(), "click").mockImplementation(() => undefined);
    view.unmount();
    openImportChooser();
    expect(click).not.toHaveBeenCalled();
  });
});
