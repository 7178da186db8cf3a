import { describe, expect, it } from "vitest";
import { readDeviceSummary, readDriverSummary } from "../bridge/readers";
import type { DeviceSummary, DriverSummary } from "../bridge/types";
import {
  brandOf,
  cutterBrand,
  driverMatches,
  isSerialAdapter,
  isZeftNamed,
  makerDriver,
  makers,
  panelLanguage,
  pickPlotterPort,
  portCandidates,
  portsForMaker,
  printerWord,
  productionSoftware,
  searchMakers,
  writesToFile,
} from "./index";

function dev(id: string, label = id, detail: string | null = null): DeviceSummary {
  return readDeviceSummary({ kind: "queue", queue: id, label, detail });
}

function drv(id: string, vendor: string, tokens: string[], extra: Record<string, unknown> = {}): DriverSummary {
  return readDriverSummary({
    id,
    label: id,
    vendor,
    problem: null,
    send_gate: { kind: "allowed" },
    transports: [{ kind: "usb_print", supported: true, queue_match: tokens }],
    ...extra,
  });
}

describe("word tests", () => {
  it.each([
    ["cu.usbmodem14101", false],
    ["ttyACM0", false],
    ["ttyS0", false],
    ["usb-1a86_USB_Serial-if00-port0", true],
    ["ttyUSB0", true],
    ["cu.usbserial-1410", true],
    ["cu.wchusbserial1420", true],
    ["CH340 serial", true],
    ["Prolific PL2303", true],
    ["Silicon Labs CP2102", true],
    ["FTDI FT232R", true],
    ["Bluetooth USB link", false],
    ["Intel Active Management Technology - SOL (USB)", false],
    ["USB-модем", false],
  ])("serial adapter %s: %s", (label, adapter) => {
    expect(isSerialAdapter(label)).toBe(adapter);
  });

  it.each([
    ["Q", "file:///Users/x/out.plt", true],
    ["Q", "file:///dev/null", true],
    ["Q", "file:/srv/plots/out.plt", true],
    // as `lpstat -v` lists file:///dev/null and file:/srv/plots/out.plt
    ["Q", "///dev/null", true],
    ["Q", "/srv/plots/out.plt", true],
    ["Q", " ///tmp/out.plt ", true],
    ["Q", "/dev/ttyUSB0", true],
    // a serial port is told apart by its id, whatever its detail
    ["com:/dev/ttyUSB0", "ttyUSB0", false],
    [" COM:/dev/ttyS0 ", "/dev/ttyS0", false],
    ["Q", " FILE ", true],
    ["Q", "nul", true],
    ["Q", "NUL:", true],
    ["Q", "null:/x", true],
    ["Q", "PORTPROMPT:", true],
    ["Q", "C:\\Users\\x\\out.plt", true],
    ["Q", "d:/out.plt", true],
    ["Q", "c:", false],
    ["Q", "usb://Graphtec/CE6000?serial=1", false],
    ["Q", "socket://10.0.0.5:9100", false],
    ["Q", null, false],
  ])("queue %j with detail %j writes to a file: %s", (queue, detail, toFile) => {
    expect(writesToFile(queue, detail)).toBe(toFile);
  });

  it.each([
    ["Office", "ipp://printserver/printers/office", "ipp"],
    ["Office", "IPPS://printserver/x", "ipps"],
    ["Office", "dnssd://Brother%20HL._ipp._tcp.local/", "dnssd"],
    ["Queue", " EP1A2B3C:", "EP1A2B3C:"],
    ["Queue", "XRX9C934E1234", "XRX9C934E1234"],
    ["Queue", "WSD-6a1b2c", "WSD-6a1b2c"],
    ["Queue", "HPLJ_M404_fax", "HPLJ_M404_fax"],
    ["Queue", "HPLJ_M404", null],
    ["HP_LaserJet_Pro", "usb://HP/LaserJet%20Pro", "laserjet"],
    ["Office laser", "socket://10.0.0.5", "laser"],
    ["Canon", "usb://Canon/PIXMA%20G3411", "pixma"],
    ["Microsoft Print to PDF", "", "print to pdf"],
    ["Отправить в OneNote", "", "onenote"],
    ["Graphtec_CE6000", "usb://Graphtec/CE6000", null],
  ])("printer word of %s %j: %j", (name, detail, word) => {
    expect(printerWord(name, detail)).toBe(word);
  });

  it.each([
    ["VersaWorks_Queue", "VersaWorks"],
    ["Flexi Print queue", "FlexiSign"],
    ["flexi", "FlexiSign"],
    ["Flexible cutter", null],
    ["ONYX Thrive", "Onyx"],
    ["Onyxia", null],
    ["Caldera RIP", "Caldera"],
    ["Raster Link 6", "RasterLink"],
    ["Graphtec_CE6000", null],
  ])("production software in %s: %j", (text, software) => {
    expect(productionSoftware(text)).toBe(software);
  });

  it.each([
    ["Graphtec CE6000-60 Plus", "Graphtec", "Graphtec"],
    ["Vinyl  Express Lynx", "Vinyl  Express", "Vinyl  Express"],
    ["GCC Jaguar V", "GCC", "GCC"],
    ["Jaguar IV", "Jaguar", "Jaguar"],
    ["Roland on the Brother label printer", "Roland", null],
    ["HP LaserJet", null, null],
  ])("brand of %s: %j, as a cutter %j", (text, brand, cutter) => {
    expect(brandOf(text)).toBe(brand);
    expect(cutterBrand(text)).toBe(cutter);
  });

  it.each([
    ["ZEFT Graphtec", true],
    ["ZEFT-Graphtec", true],
    ["ZEFT_Graphtec", false],
    ["zeft", true],
    ["Zefty", false],
  ])("%s is named for the program: %s", (label, named) => {
    expect(isZeftNamed(dev("Q", label))).toBe(named);
  });
});

describe("makers", () => {
  it("keeps the makers in their order", () => {
    expect(makers.map((m) => m.id)).toEqual([
      "graphtec", "roland", "summa", "mimaki", "gcc", "skycut", "teneth", "vinylexpress", "secabo", "redsail", "yink", "liyu",
    ]);
  });

  it.each([
    ["FC9000", ["graphtec"]],
    ["", makers.map((m) => m.id)],
    ["  ", makers.map((m) => m.id)],
    ["summ", ["summa"]],
    ["Jaguar", ["gcc"]],
    ["GR-640", ["roland"]],
    ["CG-60", ["mimaki"]],
    ["vinyl express", ["vinylexpress"]],
    ["YK-1350", ["yink"]],
    ["nothing like it", []],
  ])("search %j finds %j", (text, ids) => {
    expect(searchMakers(text).map((m) => m.id)).toEqual(ids);
  });

  it("offers a maker's named ports first, then the ones that could be a cutter's, never printers", () => {
    const ports = [
      dev("Office", "Office", "socket://10.0.0.5"),
      dev("com:/dev/ttyUSB0", "ttyUSB0", "ttyUSB0"),
      dev("HP_LaserJet_Pro", "HP LaserJet Pro", "usb://HP/LaserJet"),
      dev("Graphtec_CE6000", "Graphtec CE6000", "usb://Graphtec/CE6000"),
      dev("Plotter", "Plotter", "lpd://10.0.0.6/queue"),
      dev("Graphtec_Fax", "Graphtec fax", "usb://Graphtec/x"),
    ];
    const graphtec = makers[0]!;
    expect(portsForMaker(graphtec, ports).map((p) => p.id)).toEqual(["Graphtec_CE6000", "com:/dev/ttyUSB0", "Plotter"]);
  });

  it.each([
    ["summa", "generic-hpgl", "summa-dmpl"],
    ["graphtec", "generic-hpgl", "generic-hpgl"],
  ])("the driver for %s given %s is %s", (id, given, expected) => {
    expect(makerDriver(makers.find((m) => m.id === id)!, given)).toBe(expected);
  });

  it.each([
    ["generic-dmpl", "DM/PL"],
    ["generic-dmpl-ecn", "DM/PL"],
    ["summa-hpgl", null],
    ["summa-dmpl", null],
    ["generic-hpgl", "HP-GL"],
    ["stm32-hpgl", "HP-GL"],
  ])("panel language of %s: %j", (id, language) => {
    expect(panelLanguage(id)).toBe(language);
  });
});

describe("driver guesses", () => {
  const ce6000 = drv("graphtec-ce6000", "Graphtec", ["CE6000", "graphtec"]);
  const ce7000 = drv("graphtec-ce7000", "Graphtec", ["graphtec", "ce7000"]);
  const generic = drv("generic-hpgl", "Generic", ["plotter", "cutter"]);
  const other = drv("other-hpgl", "Other", ["plotter"]);
  const short = drv("acme-ce60", "Acme", ["ce60"]);
  const broken = drv("broken", "Broken", ["graphtec_ce6000"], { problem: { code: "X", message: "y" } });
  const all = [ce6000, ce7000, generic, other, broken];

  it.each([
    ["a model token shared by no one", "Graphtec_CE6000", all, "graphtec-ce6000", "ce6000", []],
    ["a plain token before the maker's name", "Graphtec Cutter", all, "generic-hpgl", "cutter", []],
    ["a token two drivers carry", "Plotter", all, null, null, ["generic-hpgl", "other-hpgl"]],
    ["only the maker's name", "Graphtec FC", all, null, null, ["graphtec-ce6000", "graphtec-ce7000"]],
    ["the longer of two unshared tokens", "Acme CE6000", [short, ce6000], "graphtec-ce6000", "ce6000", []],
    ["fewer sharing before a longer token", "plotter ce60", [short, generic, other], "acme-ce60", "ce60", []],
    ["nothing", "Office", all, null, null, []],
  ])("%s", (_name, text, drivers, guessId, token, near) => {
    const m = driverMatches(text, null, drivers);
    expect(m.guess?.driver.id ?? null).toBe(guessId);
    expect(m.guess?.token ?? null).toBe(token);
    expect(m.near.map((x) => x.driver.id)).toEqual(near);
  });

  it("reads the detail as well as the name", () => {
    expect(driverMatches("Queue", "usb://Graphtec/CE6000?serial=1", all).guess?.driver.id).toBe("graphtec-ce6000");
  });
});

describe("picking the plotter's port", () => {
  const drivers = [drv("graphtec-ce6000", "Graphtec", ["ce6000"])];
  const firmware = dev("usb:MFG:Acme;CMD:PJL,HP-GL/2;MDL:Cutter", "Acme device");
  const appeared = dev("NewQueue", "NewQueue", "socket://10.0.0.9");
  const usbModel = dev("usb:vid_0403&pid_6001", "Graphtec USB");
  const named = dev("ZEFT Cutter", "ZEFT Cutter", "usb://Unknown/1");
  const model = dev("Graphtec_CE6000", "Graphtec CE6000", "lpd://10.0.0.7/q");
  const only = dev("com:/dev/ttyUSB0", "ttyUSB0", "ttyUSB0");
  const printer = dev("HP_LaserJet_Pro", "HP_LaserJet_Pro", "usb://HP/LaserJet");
  const tiers = [firmware, appeared, usbModel, named, model, only];

  it.each([
    ["firmware", 0, firmware],
    ["appeared", 1, appeared],
    ["model", 2, usbModel],
    ["named", 3, named],
    ["model", 4, model],
    ["only", 5, only],
  ])("the first populated tier wins: %s", (why, from, port) => {
    const devices = [...tiers.slice(from), printer];
    const { pick, candidates } = pickPlotterPort(portCandidates(devices, drivers, []), ["NewQueue"], devices);
    expect(pick?.why).toBe(why);
    expect(pick?.port).toBe(port);
    expect(candidates.map((c) => c.queue)).toEqual([port]);
  });

  it("gives the pick the guessed driver and the token it was recognised from", () => {
    const { pick } = pickPlotterPort(portCandidates([model], drivers, []), null, [model]);
    expect(pick).toMatchObject({ why: "model", driverId: "graphtec-ce6000", demoted: false, token: "ce6000" });
    const usb = pickPlotterPort(portCandidates([usbModel], drivers, []), null, [usbModel]).pick;
    expect(usb).toMatchObject({ why: "model", driverId: "generic-hpgl", token: "Graphtec" });
  });

  it("takes no appeared tier without an appeared set", () => {
    const devices = [appeared, only];
    expect(pickPlotterPort(portCandidates(devices, drivers, []), null, devices).pick).toBeNull();
  });

  it.each([
    ["one direct USB device among others", [dev("usb:vid_1&pid_2", "Device"), only], "usb:vid_1&pid_2", ["usb:vid_1&pid_2", "com:/dev/ttyUSB0"]],
    ["two direct USB devices", [dev("usb:a", "A"), dev("usb:b", "B")], null, ["usb:a", "usb:b"]],
    ["no direct USB device", [only, dev("com:/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0", "usb-1a86_USB_Serial-if00-port0")], null, [
      "com:/dev/ttyUSB0",
      "com:/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0",
    ]],
  ])("ranks several candidates: %s", (_name, devices, picked, ids) => {
    const { pick, candidates } = pickPlotterPort(portCandidates(devices, drivers, []), null, devices);
    expect(pick?.port.id ?? null).toBe(picked);
    expect(candidates.map((c) => c.queue.id)).toEqual(ids);
  });

  it.each([
    ["a computer whose only queue is an office printer", [printer]],
    ["a queue that writes to a file", [dev("Cutter", "Graphtec CE6000", "file:///Users/x/out.plt")]],
    ["a queue that discards", [dev("ZEFT plotter", "ZEFT plotter", "file:///dev/null")]],
    ["a queue on file:///dev/null as lpstat lists it", [dev("ZEFT_plotter", "ZEFT_plotter", "///dev/null")]],
    ["a recognised queue on a file as lpstat lists it", [dev("Graphtec_CE6000", "Graphtec_CE6000", "///dev/null")]],
    ["a serial port that is not an adapter", [dev("com:/dev/ttyACM0", "ttyACM0"), dev("com:/dev/cu.usbmodem14101", "cu.usbmodem14101")]],
    ["a recognised queue on a COM port that is gone", [dev("Graphtec_CE6000", "Graphtec_CE6000", "COM3:")]],
    ["the program's queue on a COM port that is no adapter", [dev("ZEFT_plotter", "ZEFT_plotter", "COM4:"), dev("com:COM4", "Communications Port (COM4)")]],
    ["a queue named for the program on an LPT port", [dev("ZEFT Cutter", "ZEFT Cutter", "LPT1:")]],
    ["nothing at all", []],
  ])("picks nothing: %s", (_name, devices) => {
    const { pick } = pickPlotterPort(portCandidates(devices, drivers, []), null, devices);
    expect(pick).toBeNull();
  });

  it("keeps a recognised queue on a COM port that is still listed", () => {
    const devices = [dev("Graphtec_CE6000", "Graphtec_CE6000", "COM3:"), dev("com:COM3", "COM3")];
    const { pick } = pickPlotterPort(portCandidates(devices, drivers, []), null, devices);
    expect(pick).toMatchObject({ why: "model", port: { id: "Graphtec_CE6000" } });
  });

  it("leaves out the ports machines already use, and marks what each candidate shows", () => {
    const devices = [model, printer, firmware, named, dev("Cutter", "Cutter", "file:///x")];
    const used = [{ id: "m", name: "", driverId: "generic-hpgl", destination: { kind: "queue" as const, queue: "Cutter", detail: null }, condition: null, overcutIn: 0, proven: null }];
    const c = portCandidates(devices, drivers, used);
    expect(c.map((x) => [x.queue.id, x.guess?.token ?? null, x.zeft, x.firmware, x.maker, x.toFile, x.printer])).toEqual([
      ["Graphtec_CE6000", "ce6000", false, false, false, false, null],
      ["HP_LaserJet_Pro", null, false, false, false, false, "laserjet"],
      [firmware.id, null, false, true, false, false, null],
      ["ZEFT Cutter", null, true, false, false, false, null],
    ]);
  });
});
