import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";
import { machinesStore } from "../machines/machinesStore";
import { defaultPrinterWarning, lastDefaultPrinter, readDefaultPrinter, trackDefaultPrinter } from "./defaultPrinter";
import { layoutSentNotice } from "./printLayout";
import { printOrientationKey, readPrintOrientation } from "./orientation";

const g = globalThis as Record<string, unknown>;

const plotterSentence = (name: string) =>
  translate(
    "The default printer on this computer is the plotter's queue “{name}”. In the print dialog, choose your office printer — otherwise the sheet goes to the cutter.",
    { name },
  );
const ripSentence = (name: string, software: string) =>
  translate(
    "The default printer on this computer is “{name}”, which goes through {software} to a printer or a cutter. In the print dialog, choose your office printer.",
    { name, software },
  );

describe("defaultPrinterWarning", () => {
  beforeEach(() => {
    machinesStore.setState({
      machines: [
        {
          id: "m1",
          name: "",
          driverId: "generic-hpgl",
          destination: { kind: "queue", queue: "Cutter_A", detail: null },
          condition: null,
          overcutIn: 0,
          proven: null,
        },
        {
          id: "m2",
          name: "",
          driverId: "generic-hpgl",
          destination: { kind: "tcp", host: "office", port: 9100 },
          condition: null,
          overcutIn: 0,
          proven: null,
        },
      ],
      activeId: "m1",
    });
  });
  afterEach(() => machinesStore.setState({ machines: [], activeId: null }));

  it.each([
    ["ZEFT_plotter", plotterSentence("ZEFT_plotter")],
    [" zeft  plotter ", plotterSentence("zeft  plotter")],
    ["Plotter (zeft)", plotterSentence("Plotter (zeft)")],
    ["cutter a", plotterSentence("cutter a")],
    ["CUTTER__A", plotterSentence("CUTTER__A")],
    ["Office VersaWorks Queue", ripSentence("Office VersaWorks Queue", "VersaWorks")],
    ["Onyx_Thrive", ripSentence("Onyx_Thrive", "Onyx")],
    ["HP LaserJet", null],
    ["zeftco printer", null],
    ["Cutter B", null],
    ["office", null],
    ["   ", null],
    [null, null],
  ])("%j → %j", (printer, sentence) => {
    expect(defaultPrinterWarning(printer)).toBe(sentence);
  });

  it("says the sentences in Russian", () => {
    expect(defaultPrinterWarning("ZEFT_plotter")).toBe(
      "Принтер по умолчанию на этом компьютере — очередь плоттера «ZEFT_plotter». В окне печати выберите офисный принтер, иначе лист уйдёт на плоттер.",
    );
    expect(defaultPrinterWarning("Office VersaWorks Queue")).toContain("через VersaWorks");
  });
});

describe("trackDefaultPrinter", () => {
  afterEach(() => {
    delete g.__plot;
  });

  it("reads the default printer at start and again whenever the window gains focus", async () => {
    const answers = ["Office", "ZEFT_plotter"];
    const defaultPrinter = vi.fn(() => answers.shift() ?? null);
    g.__plot = { defaultPrinter };
    const stop = trackDefaultPrinter();
    expect(trackDefaultPrinter()).toBe(stop); // once per page
    await vi.waitFor(() => expect(lastDefaultPrinter()).toBe("Office"));
    expect(defaultPrinterWarning()).toBeNull();
    window.dispatchEvent(new Event("focus"));
    await vi.waitFor(() => expect(lastDefaultPrinter()).toBe("ZEFT_plotter"));
    expect(defaultPrinterWarning()).toBe(plotterSentence("ZEFT_plotter"));
    expect(defaultPrinter).toHaveBeenCalledTimes(2);
    stop();
    window.dispatchEvent(new Event("focus"));
    await new Promise((r) => setTimeout(r, 10));
    expect(defaultPrinter).toHaveBeenCalledTimes(2);
  });

  it("keeps the answer of the latest read when an earlier one comes back later", async () => {
    let releaseFirst: (v: string) => void = () => {};
    const replies = [new Promise<string>((r) => (releaseFirst = r)), Promise.resolve("Office 2")];
    g.__plot = { defaultPrinter: () => replies.shift() };
    const first = readDefaultPrinter();
    await readDefaultPrinter();
    releaseFirst("ZEFT_plotter");
    await first;
    expect(lastDefaultPrinter()).toBe("Office 2");
  });

  it("has no printer outside the desktop shell", async () => {
    expect(await readDefaultPrinter()).toBeNull();
  });
});

describe("layoutSentNotice", () => {
  it.each([
    [{ parts: 1, pages: 1 }, "Раскладка отправлена на печать — 1 деталь на 1 листе A4."],
    [{ parts: 3, pages: 2 }, "Раскладка отправлена на печать — 3 детали на 2 листах A4."],
    [{ parts: 12, pages: 5 }, "Раскладка отправлена на печать — 12 деталей на 5 листах A4."],
  ])("%j", (result, text) => {
    expect(layoutSentNotice(result)).toBe(text);
  });
});

describe("the print orientation", () => {
  afterEach(() => localStorage.clear());
  it.each([
    ['"portrait"', "portrait"],
    ['"landscape"', "landscape"],
    ['"auto"', "auto"],
    ['"x"', "auto"],
    ["portrait", "auto"],
    ["{}", "auto"],
    [null, "auto"],
  ])("stored %s reads as %s", (stored, orientation) => {
    if (stored !== null) localStorage.setItem(printOrientationKey, stored);
    expect(readPrintOrientation()).toBe(orientation);
  });

  it("reads unreadable storage as auto", () => {
    vi.stubGlobal("localStorage", {
      getItem() {
        throw new Error("denied");
      },
    });
    try {
      expect(readPrintOrientation()).toBe("auto");
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
