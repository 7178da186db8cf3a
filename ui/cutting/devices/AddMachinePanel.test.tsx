import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ruDictionary } from "../../foundation/ruDictionary";
import { clearHooks } from "../../foundation/testing/fakeShell";
import { translate, type TextVars } from "../../foundation/translate";
import { readDeviceSummary, readDriverSummary } from "../bridge/readers";
import type { DeviceSummary, DriverSummary } from "../bridge/types";
import type { Destination } from "../machines/machine";
import { portCandidates, type PortCandidate } from "../ports/recognition";
import { AddMachinePanel } from "./AddMachinePanel";
import { networkDestination, openWizard, type WizardStep } from "./wizard";

const g = globalThis as Record<string, unknown>;

/** The Russian of an English text; fails when the dictionary has no entry for it. */
function ru(english: string, vars?: TextVars): string {
  expect(ruDictionary.has(english), `no Russian for "${english}"`).toBe(true);
  return translate(english, vars);
}

function driver(id: string, vendor: string, extra: Record<string, unknown> = {}): DriverSummary {
  return readDriverSummary({ id, label: id, vendor, problem: null, send_gate: { kind: "allowed" }, transports: [], ...extra });
}

const untestedGate = { kind: "calibration-only", reason: "not calibrated" };
const drivers: DriverSummary[] = [
  driver("generic-hpgl", "", { label: "Generic HP-GL cutter" }),
  driver("graphtec-ce6000", "Graphtec", {
    label: "Graphtec CE6000",
    model: "CE6000",
    transports: [{ kind: "usb_print", supported: true, queue_match: ["ce6000"] }],
  }),
  driver("graphtec-fc9000", "graphtec", { label: "Graphtec FC9000", model: "FC9000", send_gate: untestedGate }),
  driver("summa-dmpl", "Summa", { label: "Summa D-series (DM/PL)" }),
  driver("summa-hpgl", "Summa", { label: "Summa D-series (HP-GL)" }),
  driver("generic-dmpl", "", { label: "Generic DM/PL cutter" }),
  driver("roland-gs24", "Roland", { label: "Roland GS-24" }),
];

function dev(id: string, label = id, detail: string | null = null): DeviceSummary {
  return readDeviceSummary({ kind: "queue", queue: id, label, detail });
}

interface Harness {
  installs: Array<[string, Destination]>;
  imported: number;
  step: () => WizardStep | null;
}

/** The panel over a wizard state of its own, as the devices dialog holds it. */
function show(first: WizardStep, candidates: PortCandidate[] = [], list: DriverSummary[] = drivers): Harness {
  const harness: Harness = { installs: [], imported: 0, step: () => first };
  function Host() {
    const [wizard, setWizard] = useState<WizardStep | null>(first);
    harness.step = () => wizard;
    if (wizard === null) return <p data-testid="closed">closed</p>;
    return (
      <AddMachinePanel
        wizard={wizard}
        setWizard={setWizard}
        candidates={candidates}
        drivers={list}
        install={(id, destination) => harness.installs.push([id, destination])}
        onImported={() => harness.imported++}
      />
    );
  }
  render(<Host />);
  return harness;
}

const heading = () => screen.getByRole("heading").textContent;
/** A listed port's text, without its button. */
const portText = (row: HTMLElement) => row.querySelector(".wizard__port-text")?.textContent ?? null;
const click = (testId: string) => fireEvent.click(screen.getByTestId(testId));

beforeEach(() => {
  g.__shell = { appVersion: "1.0.76", frameworkVersion: "1", platform: "linux", arch: "x86_64", hostname: "shop" };
});

afterEach(() => {
  cleanup();
  clearHooks();
});

describe("the steps of the add-a-plotter wizard", () => {
  it("goes found → plain → maker and back, and Cancel closes it without adding", () => {
    const ce = dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000");
    const candidates = portCandidates([ce], drivers, []);
    const h = show(openWizard(candidates, null, [ce]), candidates);
    expect(heading()).toBe(ru("This is what is plugged in"));

    fireEvent.click(screen.getByText(ru("Mine is a different machine…")));
    expect(heading()).toBe(ru("Ports on this computer"));

    fireEvent.click(screen.getByText(ru("Choose the maker and model…")));
    expect(heading()).toBe(ru("Which maker is the plotter?"));
    click("maker-roland");
    expect(heading()).toBe(ru("{maker}: which port is it on?", { maker: "Roland" }));
    fireEvent.click(screen.getByText(ru("Back")));
    expect(heading()).toBe(ru("Which maker is the plotter?"));
    fireEvent.click(screen.getByText(ru("Back")));
    expect(heading()).toBe(ru("Ports on this computer"));

    fireEvent.click(screen.getByText(ru("It is on the network…")));
    expect(heading()).toBe(ru("Where is the plotter on the network?"));
    fireEvent.click(screen.getByText(ru("Back")));
    expect(heading()).toBe(ru("Ports on this computer"));

    fireEvent.click(screen.getByText(ru("Cancel")));
    expect(screen.getByTestId("closed")).toBeTruthy();
    expect(h.installs).toEqual([]);
  });

  it("says “This is” for one hit and “These are” for two, each with its own reason", () => {
    const ce = dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000");
    const one = portCandidates([ce], drivers, []);
    show(openWizard(one, null, [ce]), one);
    expect(heading()).toBe(ru("This is what is plugged in"));
    expect(portText(screen.getByTestId("found-hit"))).toBe(
      `Graphtec CE6000Graphtec CE6000 · usb://Graphtec/CE6000 — ${ru("recognised from “{token}”", { token: "ce6000" })}`,
    );
    cleanup();

    const a = dev("Cutter_A", "Cutter A", "usb://Maker/A");
    const b = dev("Cutter_B", "Cutter B", "usb://Maker/B");
    const two = portCandidates([a, b], drivers, []);
    const h = show(openWizard(two, null, [a, b]), two);
    expect(heading()).toBe(ru("These are what is plugged in"));
    const hits = screen.getAllByTestId("found-hit");
    expect(hits.map(portText)).toEqual([
      `Generic HP-GL cutterCutter A · usb://Maker/A — ${ru("nothing else here could be a cutter")}`,
      `Generic HP-GL cutterCutter B · usb://Maker/B — ${ru("nothing else here could be a cutter")}`,
    ]);
    fireEvent.click(within(hits[1]!).getByText(ru("This is my plotter")));
    expect(h.installs).toEqual([["generic-hpgl", { kind: "queue", queue: "Cutter_B", detail: "usb://Maker/B" }]]);
    expect(screen.getByTestId("closed")).toBeTruthy();
  });

  it.each([
    ["a tested model", "graphtec-ce6000", "graphtec-ce6000", false],
    ["an untested model", "graphtec-fc9000", "generic-hpgl", true],
  ])("adds %s found on a port with %s as %s", (_, guessed, added, warned) => {
    const port = dev("Cutter", "Cutter", "usb://x");
    const h = show({ step: "found", hits: [{ queue: port, driver: guessed, why: "model", token: "x" }] });
    const sentence = ru(
      "ZEFT has not tested a {model}, so this is set up as a standard HP-GL cutter — which cuts. Its own width limit is not applied; the blank you load is what guards the job.",
      { model: "FC9000" },
    );
    expect(screen.queryByTestId("found-untested")?.textContent ?? null).toBe(warned ? sentence : null);
    fireEvent.click(screen.getByText(ru("This is my plotter")));
    expect(h.installs).toEqual([[added, { kind: "queue", queue: "Cutter", detail: "usb://x" }]]);
    expect(h.step()).toBeNull();
  });
});

describe("a found port that starts on the standard driver", () => {
  const untestedStandard = drivers.map((d) => (d.id === "generic-hpgl" ? driver("generic-hpgl", "", { label: "Generic HP-GL cutter", send_gate: untestedGate }) : d));
  it.each([
    ["takes only the calibration figure", untestedStandard, () => ru("lays out and quotes — cutting not proved yet")],
    ["cuts", drivers, () => null],
  ] as Array<[string, DriverSummary[], () => string | null]>)("says what the machine list says when that driver %s", (_, list, said) => {
    const port = dev("Cutter", "Cutter", "usb://x");
    const h = show({ step: "found", hits: [{ queue: port, driver: "generic-hpgl", why: "only", token: "" }] }, [], list);
    expect(screen.getByTestId("found-hit").textContent).not.toContain(
      ru("ZEFT has not tested a {model}, so this is set up as a standard HP-GL cutter — which cuts. Its own width limit is not applied; the blank you load is what guards the job.", {
        model: "Generic HP-GL cutter",
      }),
    );
    expect(screen.queryByTestId("found-untested")?.textContent ?? null).toBe(said());
    fireEvent.click(screen.getByText(ru("This is my plotter")));
    expect(h.installs).toEqual([["generic-hpgl", { kind: "queue", queue: "Cutter", detail: "usb://x" }]]);
  });
});

describe("a cutter on the network", () => {
  it.each([
    ["10.0.0.5", "0", null],
    ["10.0.0.5", "65536", null],
    ["   ", "9100", null],
    ["10.0.0.5", "", null],
    ["10.0.0.5", "91a", null],
    ["10.0.0.5", "-1", null],
    ["10.0.0.5", "1", { kind: "tcp", host: "10.0.0.5", port: 1 }],
    [" 10.0.0.5 ", "65535", { kind: "tcp", host: "10.0.0.5", port: 65535 }],
  ])("address %j and port %j → %j", (host, port, expected) => {
    expect(networkDestination(host, port)).toEqual(expected);
  });

  it("starts empty on port 9100, enables “Add it” only for something addable, and adds the standard driver there", () => {
    const h = show({ step: "tcp", host: "", port: "9100" });
    const host = screen.getByTestId("tcp-host") as HTMLInputElement;
    const port = screen.getByTestId("tcp-port") as HTMLInputElement;
    const add = screen.getByText(ru("Add it")) as HTMLButtonElement;
    expect([host.value, host.placeholder, port.value]).toEqual(["", "192.168.1.50", "9100"]);
    expect(add.disabled).toBe(true);
    for (const [hostText, portText] of [["10.0.0.5", "0"], ["10.0.0.5", "65536"], ["   ", "9100"]] as const) {
      fireEvent.change(host, { target: { value: hostText } });
      fireEvent.change(port, { target: { value: portText } });
      expect(add.disabled, `${hostText}:${portText}`).toBe(true);
    }
    fireEvent.change(host, { target: { value: " 10.0.0.5 " } });
    fireEvent.change(port, { target: { value: "9100" } });
    expect(add.disabled).toBe(false);
    fireEvent.click(add);
    expect(h.installs).toEqual([["generic-hpgl", { kind: "tcp", host: "10.0.0.5", port: 9100 }]]);
    expect(h.step()).toBeNull();
  });
});

describe("Enter in the network form", () => {
  it.each([
    ["tcp-host", "10.0.0.5", "9100", [["generic-hpgl", { kind: "tcp", host: "10.0.0.5", port: 9100 }]]],
    ["tcp-port", "10.0.0.7", "9101", [["generic-hpgl", { kind: "tcp", host: "10.0.0.7", port: 9101 }]]],
    ["tcp-port", "10.0.0.5", "0", []],
  ] as const)("in %s with %s:%s adds what “Add it” would", (field, hostText, portText, installs) => {
    const h = show({ step: "tcp", host: "", port: "9100" });
    fireEvent.change(screen.getByTestId("tcp-host"), { target: { value: hostText } });
    fireEvent.change(screen.getByTestId("tcp-port"), { target: { value: portText } });
    fireEvent.keyDown(screen.getByTestId(field), { key: "Enter" });
    expect(h.installs).toEqual(installs);
  });
});

describe("every port of the computer", () => {
  it("lists a file queue only after “Show every port (2)” and never lets it be used", () => {
    const cutter = dev("Cutter", "Cutter", "usb://Maker/Model");
    const toFile = dev("Null", "Null", "file:///dev/null");
    const candidates = portCandidates([cutter, toFile], drivers, []);
    const h = show({ step: "plain", showAll: false }, candidates);
    expect(screen.getAllByTestId("plain-port").map((row) => row.textContent)).toEqual([`Cutterusb://Maker/Model${ru("Use this one")}`]);
    expect(screen.getByText(ru("Nothing here was recognised by name, so pick the one the plotter is on — its port usually says so."))).toBeTruthy();
    // With ports listed, the set-up steps wait behind their button.
    expect(screen.getByText(ru("My plotter is not in this list…"))).toBeTruthy();

    fireEvent.click(screen.getByText(ru("Show every port ({n})", { n: 2 })));
    const rows = screen.getAllByTestId("plain-port");
    expect(rows).toHaveLength(2);
    expect(screen.queryByTestId("plain-show-all")).toBeNull();
    expect(rows[1]!.textContent).toContain(`file:///dev/null${ru(" — this queue writes to a file, so no film would move")}`);
    const useFile = within(rows[1]!).getByText(ru("Use this one")) as HTMLButtonElement;
    expect(useFile.disabled).toBe(true);
    fireEvent.click(useFile);
    expect(h.installs).toEqual([]);

    fireEvent.click(within(rows[0]!).getByText(ru("Use this one")));
    expect(h.installs).toEqual([["generic-hpgl", { kind: "queue", queue: "Cutter", detail: "usb://Maker/Model" }]]);
    expect(h.step()).toBeNull();
  });

  it("with nothing to list says how a plotter gets here, shows the steps open, and a printer only on asking", () => {
    const printer = dev("HP_LaserJet_Pro", "HP LaserJet Pro", null);
    const candidates = portCandidates([printer], drivers, []);
    show({ step: "plain", showAll: false }, candidates);
    expect(screen.queryAllByTestId("plain-port")).toEqual([]);
    expect(
      screen.getByText(
        ru(
          "Nothing is plugged in that this computer reports as a printer or a COM port. A plotter on USB usually connects as a printer, so it has to be added in the system’s printer settings first; one on a COM cable or a USB-serial adapter appears here by its port name once the adapter's driver is installed.",
        ),
      ),
    ).toBeTruthy();
    expect(screen.getByTestId("setup-steps")).toBeTruthy();
    expect(screen.queryByTestId("setup-steps-hide")).toBeNull();

    fireEvent.click(screen.getByText(ru("Show every port ({n})", { n: 1 })));
    const [row] = screen.getAllByTestId("plain-port");
    expect(row!.textContent).toContain(`${ru("no port reported")}${ru(" — the name says this is a printer, not a cutter")}`);
    expect((within(row!).getByText(ru("Use this one")) as HTMLButtonElement).disabled).toBe(false);
  });

  it("adds a port with the driver its name gives, and offers the driver file import", () => {
    const ce = dev("Graphtec_CE6000", "Graphtec_CE6000", "lpd://10.0.0.9/queue");
    const h = show({ step: "plain", showAll: false }, portCandidates([ce], drivers, []));
    expect(screen.getByText(ru("Import a driver file…"))).toBeTruthy();
    fireEvent.click(screen.getByText(ru("Use this one")));
    expect(h.installs).toEqual([["graphtec-ce6000", { kind: "queue", queue: "Graphtec_CE6000", detail: "lpd://10.0.0.9/queue" }]]);
  });
});

describe("choosing the maker and model", () => {
  it("finds Graphtec from a model number, and every maker with an empty search", () => {
    show({ step: "maker", makerId: null, query: "", driverId: "generic-hpgl" });
    const search = screen.getByTestId("maker-search") as HTMLInputElement;
    expect(search.placeholder).toBe(ru("Maker or model, e.g. FC9000"));
    expect(screen.getAllByRole("button").filter((b) => b.dataset.testid?.startsWith("maker-"))).toHaveLength(12);
    fireEvent.change(search, { target: { value: "FC9000" } });
    expect(screen.getAllByRole("button").filter((b) => b.dataset.testid?.startsWith("maker-")).map((b) => b.textContent)).toEqual(["Graphtec"]);
  });

  it.each([
    // maker, model chosen at first, first step, download button, panel-language step
    ["graphtec", "generic-hpgl", "Install {maker}'s own driver for the plotter.", true, "HP-GL"],
    ["skycut", "generic-hpgl", "Install the USB driver that came with the plotter: it shows the machine as a COM port.", false, "HP-GL"],
    ["summa", "summa-dmpl", "Install {maker}'s own driver for the plotter.", true, null],
  ] as const)("%s without ports starts on %s and lists the set-up steps", (makerId, model, firstStep, download, language) => {
    const opened: string[] = [];
    g.__vendorPage = (id: string) => void opened.push(id);
    show({ step: "maker", makerId: null, query: "", driverId: "generic-hpgl" });
    click(`maker-${makerId}`);
    expect((screen.getByTestId("maker-model") as HTMLSelectElement).value).toBe(model);
    const steps = [...screen.getByTestId("maker-steps").querySelectorAll(":scope > li")];
    const name = { graphtec: "Graphtec", skycut: "Skycut", summa: "Summa" }[makerId];
    expect(steps[0]!.textContent).toBe(ru(firstStep, { maker: name }) + (download ? ru("Download the driver") : ""));
    expect(steps[1]!.textContent).toBe(ru("Connect the cable and switch the plotter on — the port appears here by itself."));
    expect(steps[2]?.textContent ?? null).toBe(
      language === null ? null : ru("On the plotter's panel set the command language to {lang}, not to auto-detect.", { lang: language }),
    );
    if (download) {
      fireEvent.click(screen.getByText(ru("Download the driver")));
      expect(opened).toEqual([makerId]);
    }
  });

  it("says why the vendor page did not open", async () => {
    g.__vendorPage = () => Promise.reject({ code: "ZEFT_INTERNAL", message: "could not open a browser (no xdg-open)", subject: null });
    show({ step: "maker", makerId: "graphtec", query: "", driverId: "generic-hpgl" });
    await act(async () => fireEvent.click(screen.getByText(ru("Download the driver"))));
    expect(screen.getByRole("alert").textContent).toBe("could not open a browser (no xdg-open)");
  });

  it("offers the standard driver, the maker's usable models and, for a DM/PL maker, the generic DM/PL ones", () => {
    const options = (makerId: string) => {
      cleanup();
      show({ step: "maker", makerId, query: "", driverId: "generic-hpgl" });
      return [...(screen.getByTestId("maker-model") as HTMLSelectElement).options].map((o) => [o.value, o.textContent]);
    };
    const standard = ["generic-hpgl", ru("another model — standard HP-GL")];
    // The untested FC9000 is left out; its vendor is matched in any case.
    expect(options("graphtec")).toEqual([standard, ["graphtec-ce6000", "Graphtec CE6000"]]);
    expect(options("summa")).toEqual([
      standard,
      ["summa-dmpl", "Summa D-series (DM/PL)"],
      ["summa-hpgl", "Summa D-series (HP-GL)"],
      ["generic-dmpl", "Generic DM/PL cutter"],
    ]);
    expect(options("skycut")).toEqual([standard]);
  });

  it("lists the maker's ports first, without file queues or office printers, and adds one with the chosen model", () => {
    const ports = [
      dev("Office", "Office", "ipp://printer.local/ipp"),
      dev("usb-thing", "Generic USB device", "usb://Vendor/Thing"),
      dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000"),
      dev("ToFile", "Graphtec to file", "file:///tmp/out.plt"),
      dev("HP_LaserJet", "HP LaserJet usb", "usb://HP/LaserJet"),
    ];
    const h = show({ step: "maker", makerId: "graphtec", query: "", driverId: "generic-hpgl" }, portCandidates(ports, drivers, []));
    expect(screen.getAllByTestId("maker-port").map((row) => row.textContent)).toEqual([
      `Graphtec CE6000 · usb://Graphtec/CE6000${ru("Use this one")}`,
      `Generic USB device · usb://Vendor/Thing${ru("Use this one")}`,
    ]);
    expect(screen.queryByTestId("maker-steps")).toBeNull();
    fireEvent.change(screen.getByTestId("maker-model"), { target: { value: "graphtec-ce6000" } });
    fireEvent.click(screen.getAllByText(ru("Use this one"))[0]!);
    expect(h.installs).toEqual([["graphtec-ce6000", { kind: "queue", queue: "Graphtec_CE6000", detail: "usb://Graphtec/CE6000" }]]);
    expect(h.step()).toBeNull();
  });

  it("falls back to the standard driver when the maker's model is not installed", () => {
    const h = show(
      { step: "maker", makerId: "summa", query: "", driverId: "summa-dmpl" },
      portCandidates([dev("Summa", "Summa S2", "usb://Summa/S2")], drivers, []),
      [drivers[0]!],
    );
    expect((screen.getByTestId("maker-model") as HTMLSelectElement).value).toBe("generic-hpgl");
    fireEvent.click(screen.getByText(ru("Use this one")));
    expect(h.installs[0]?.[0]).toBe("generic-hpgl");
  });
});

describe("the wizard's first step", () => {
  it("opens on the ports of the strongest evidence, the picked one with the pick's reason", () => {
    const ce = dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000");
    const named = dev("ZEFT Cutter", "ZEFT Cutter", "usb://Maker/Cutter");
    const candidates = portCandidates([ce, named], drivers, []);
    expect(openWizard(candidates, null, [ce, named])).toEqual({
      step: "found",
      hits: [{ queue: named, driver: "generic-hpgl", why: "named", token: "" }],
    });
    // Two ports in the `appeared` tier and no single pick: each says its own evidence.
    const appeared = openWizard(candidates, ["Graphtec_CE6000", "ZEFT Cutter"], [ce, named]);
    expect(appeared).toEqual({
      step: "found",
      hits: [
        { queue: ce, driver: "graphtec-ce6000", why: "appeared", token: "" },
        { queue: named, driver: "generic-hpgl", why: "appeared", token: "" },
      ],
    });
  });

  it("opens on every port when nothing could be the plotter", () => {
    const printer = dev("HP_LaserJet_Pro", "HP LaserJet Pro", null);
    expect(openWizard(portCandidates([printer], drivers, []), null, [printer])).toEqual({ step: "plain", showAll: false });
    expect(openWizard([], null, [])).toEqual({ step: "plain", showAll: false });
  });
});
