// The word lists by which a port's name and detail say what is behind it: a
// cutter brand, an office printer, a virtual printer, a file, print-production
// software, a USB-serial adapter. Every test is case-insensitive.
import type { DeviceSummary } from "../bridge/types";

/** Words that keep a port out of a maker's list: the port is an office printer or a virtual one. */
const officePrinterWords = [
  "laserjet", "deskjet", "officejet", "epson", "canon", "brother", "xerox", "kyocera", "ricoh", "zebra",
  "label", "barcode", "4barcode", "pantum", "samsung", "microsoft print", "onenote", "pdf", "fax", "xps",
];

export function hasOfficePrinterWord(text: string): boolean {
  const lower = text.toLowerCase();
  return officePrinterWords.some((w) => lower.includes(w));
}

/** Cutter brand words, in the order they are tried; "jaguar" is GCC's older cutter series. */
const cutterBrandWords: readonly RegExp[] = [
  /graphtec/i, /roland/i, /summa/i, /mimaki/i, /gcc/i, /jaguar/i, /skycut/i, /vinyl\s+express|vinylexpress/i,
  /secabo/i, /ioline/i, /redsail/i, /liyu/i, /teneth/i, /yink/i, /kingcut/i, /bosimi/i, /cutok/i, /creation/i,
  /silhouette/i,
];

/** Words that say a label is a printer's, whatever brand it also names. */
const printerVetoWords = [
  "printer", "laserjet", "deskjet", "officejet", "epson", "canon", "brother", "xerox", "kyocera", "ricoh", "zebra",
  "label", "barcode", "4barcode", "pantum", "samsung",
];

/** The first cutter brand word found in the text, as written there; null when none. */
export function brandOf(text: string): string | null {
  for (const word of cutterBrandWords) {
    const m = word.exec(text);
    if (m) return m[0];
  }
  return null;
}

/** The text's cutter brand, unless the text also says it is a printer. */
export function cutterBrand(text: string): string | null {
  const lower = text.toLowerCase();
  if (printerVetoWords.some((w) => lower.includes(w))) return null;
  return brandOf(text);
}

const networkPrinterSchemes = ["ipp://", "ipps://", "ippusb://", "dnssd://"];

const virtualPrinterPorts: readonly RegExp[] = [
  /^ep[0-9a-f]{6}:/i, /^xrx[0-9a-f]{6,}/i, /^wsd-/i, /^ipp_/i, /^ad_port/i, /^rudesktop/i, /^foxit_/i,
  /^hpsmartprinting/i, /^hplj.*fax/i, /^shrfax:/i, /^microsoft\.office\.onenote/i, /^anydesk/i,
];

const printerNameWords = [
  "print to pdf", "xps document", "onenote", "fax", "laserjet", "laser", "officejet", "deskjet", "inkjet",
  "photosmart", "neverstop", "pixma", "imageclass", "workforce", "ecotank", "stylus", "surecolor", "sc-p", "epson",
  "mfp", "all-in-one", "pdf", "evernote", "anydesk", "rudesktop", "snagit", "send to ", "отправить в",
  "document writer",
];

/**
 * What shows that a port is a printer: a network-printer scheme of its detail,
 * a virtual-printer port (the trimmed detail itself), or a printer word of its
 * name and detail; null when nothing does.
 */
export function printerWord(name: string, detail: string | null): string | null {
  const d = detail ?? "";
  const lowerDetail = d.toLowerCase();
  const scheme = networkPrinterSchemes.find((s) => lowerDetail.startsWith(s));
  if (scheme) return scheme.slice(0, -3);
  const trimmed = d.trim();
  if (virtualPrinterPorts.some((p) => p.test(trimmed))) return trimmed;
  const text = `${name} ${d}`.toLowerCase();
  return printerNameWords.find((w) => text.includes(w)) ?? null;
}

/**
 * True when a queue's device URI writes the job to a file or throws it away, as
 * the URI is given or as `lpstat -v` lists it; the program's own send refuses
 * such a queue by the same rule. A serial port ("com:" and its path) is told
 * apart by its id, whatever its detail says.
 */
export function writesToFile(queue: string, detail: string | null): boolean {
  if (queue.trim().toLowerCase().startsWith("com:")) return false;
  if (detail === null) return false;
  const trimmed = detail.trim();
  const lower = trimmed.toLowerCase();
  if (["file", "nul", "nul:"].includes(lower)) return true;
  if (["file:", "portprompt", "null:"].some((p) => lower.startsWith(p))) return true;
  // A path: `lpstat -v` lists a file: URI without its scheme, "/srv/plots/out.plt"
  // for file:/srv/plots/out.plt and "///dev/null" for file:///dev/null.
  if (trimmed.startsWith("/")) return true;
  return /^[a-z]:[\\/]/i.test(trimmed);
}

const productionSoftwareWords: ReadonlyArray<readonly [string, RegExp]> = [
  ["VersaWorks", /versaworks|versa works/i],
  ["FlexiSign", /flexisign|flexi sign|flexiprint|flexi print|\bflexi\b/i],
  ["Onyx", /\bonyx\b/i],
  ["Caldera", /caldera/i],
  ["RasterLink", /rasterlink|raster link/i],
];

/** The print-production software a queue passes through, by name; null when none is mentioned. */
export function productionSoftware(text: string): string | null {
  return productionSoftwareWords.find(([, words]) => words.test(text))?.[0] ?? null;
}

const adapterWords = /usb|ch34\d|pl23\d\d|prolific|cp21\d\d|ftdi|uart|wchusbserial|usbserial|usbmodem/i;
const adapterVetoWords = /bluetooth|active management|modem|модем/i;

/** True for the label of a serial port that is a USB-serial adapter (a cutter's), never a modem or Bluetooth. */
export function isSerialAdapter(label: string): boolean {
  return adapterWords.test(label) && !adapterVetoWords.test(label);
}

/** The label (or id) names the program as a whole word, as the set-up steps ask the shop to. */
export function isZeftNamed(device: DeviceSummary): boolean {
  return /\bzeft\b/i.test(device.label || device.id);
}

const plotterLanguages = ["hpgl", "hp-gl", "hpgl2", "hp-gl/2", "hpgl/2", "gpgl", "gp-gl", "dmpl", "camm-gl"];

/** A USB device id whose "CMD:" field names a plotter language. */
export function namesPlotterLanguage(deviceId: string): boolean {
  const m = /CMD:([^;]*)/i.exec(deviceId);
  if (!m) return false;
  return (m[1] ?? "").split(",").some((lang) => plotterLanguages.includes(lang.trim().toLowerCase()));
}

// --- port forms --------------------------------------------------------------

export function isDirectUsb(device: DeviceSummary): boolean {
  return device.id.startsWith("usb:");
}

export function isSerialPort(device: DeviceSummary): boolean {
  return device.id.startsWith("com:");
}

/** A print queue of the print system (neither a serial port nor a direct USB device). */
export function isPrintQueue(device: DeviceSummary): boolean {
  return device.kind === "queue" && !isSerialPort(device) && !isDirectUsb(device);
}

/** The COM or LPT port a print queue sits on ("COM3", "LPT1"), or null. */
export function legacyPortOf(device: DeviceSummary): string | null {
  if (!isPrintQueue(device)) return null;
  const m = /^((?:com|lpt)\d+):?$/i.exec((device.detail ?? "").trim());
  return m ? (m[1] ?? "").toUpperCase() : null;
}

/** A print queue whose port is "USB" and three digits. */
export function isUsbNumberedQueue(device: DeviceSummary): boolean {
  return isPrintQueue(device) && /^usb\d{3}$/i.test((device.detail ?? "").trim());
}

/** The program's own queue, made by the set-up. */
export function isOwnQueue(device: DeviceSummary): boolean {
  return /^zeft[ _]plotter$/i.test(device.id);
}

/**
 * A print queue on a COM port that is gone from the device list, or the
 * program's own queue on a COM port that is not a USB-serial adapter.
 */
export function onVanishedPort(device: DeviceSummary, devices: readonly DeviceSummary[]): boolean {
  const port = legacyPortOf(device);
  if (port === null || !port.startsWith("COM")) return false;
  const listed = devices.find((d) => d.id.toLowerCase() === `com:${port.toLowerCase()}`);
  if (!listed) return true;
  return isOwnQueue(device) && !isSerialAdapter(listed.label);
}
