// The cutter makers the set-up offers, in this order, with the words by which
// their machines show in port names and searches.
import type { DeviceSummary } from "../bridge/types";
import { hasOfficePrinterWord } from "./words";

/** How a maker's machines reach a computer. */
export type MakerConnection =
  /** The maker's own driver makes a port. */
  | "driver-port"
  /** A USB printer queue. */
  | "usb-printer"
  /** A USB-serial adapter that shows as a serial port. */
  | "virtual-com";

export interface Maker {
  id: string;
  name: string;
  /** Matched case-insensitively against port names and searches. */
  words: RegExp;
  language: "HP-GL" | "DM/PL";
  vendorPage: boolean;
  connects: MakerConnection;
  /** The driver pack that brings the maker's port driver, when there is one. */
  driverPack?: string;
}

export const makers: readonly Maker[] = [
  { id: "graphtec", name: "Graphtec", words: /graphtec|\b(?:ce|fc)\d{4}|ce lite/i, language: "HP-GL", vendorPage: true, connects: "driver-port" },
  { id: "roland", name: "Roland", words: /roland|\bgr2?-?\d|camm|gs-?24|gx-?\d/i, language: "HP-GL", vendorPage: true, connects: "driver-port" },
  { id: "summa", name: "Summa", words: /summa|summacut|s2 ?t|s3 ?t/i, language: "DM/PL", vendorPage: true, connects: "driver-port", driverPack: "summa" },
  { id: "mimaki", name: "Mimaki", words: /mimaki|cg-?\d/i, language: "HP-GL", vendorPage: true, connects: "driver-port", driverPack: "mimaki" },
  // GCC: the maker's name and its cutter series, the older Jaguar among them.
  { id: "gcc", name: "GCC", words: /gcc|expert|puma|bengal|jaguar/i, language: "HP-GL", vendorPage: true, connects: "usb-printer" },
  { id: "skycut", name: "Skycut", words: /skycut|sky cut/i, language: "HP-GL", vendorPage: false, connects: "virtual-com", driverPack: "usb-serial" },
  { id: "teneth", name: "Teneth", words: /teneth/i, language: "HP-GL", vendorPage: false, connects: "virtual-com", driverPack: "usb-serial" },
  { id: "vinylexpress", name: "Vinyl Express", words: /vinylexpress|vinyl express|qe60|lynx/i, language: "HP-GL", vendorPage: false, connects: "usb-printer" },
  { id: "secabo", name: "Secabo", words: /secabo/i, language: "HP-GL", vendorPage: false, connects: "virtual-com", driverPack: "usb-serial" },
  { id: "redsail", name: "Redsail", words: /redsail/i, language: "HP-GL", vendorPage: false, connects: "virtual-com", driverPack: "usb-serial" },
  { id: "yink", name: "Yink", words: /yink|yk-?\d/i, language: "HP-GL", vendorPage: false, connects: "virtual-com", driverPack: "usb-serial" },
  { id: "liyu", name: "Liyu", words: /liyu/i, language: "HP-GL", vendorPage: false, connects: "virtual-com", driverPack: "usb-serial" },
];

const portLooking = /usb|com\d|tty|serial|plotter|cutter/i;

function portText(port: DeviceSummary): string {
  return `${port.id} ${port.label} ${port.detail ?? ""}`;
}

/** The ports worth offering for a maker: those its words name first, then any that could be a cutter's. */
export function portsForMaker(maker: Maker, ports: readonly DeviceSummary[]): DeviceSummary[] {
  const offered = ports.filter((p) => !hasOfficePrinterWord(portText(p)));
  const named = offered.filter((p) => maker.words.test(portText(p)));
  const rest = offered.filter((p) => !named.includes(p) && portLooking.test(portText(p)));
  return [...named, ...rest];
}

/** The makers whose name contains the text or whose words match it; all of them for an empty search. */
export function searchMakers(text: string): Maker[] {
  const query = text.trim();
  if (query === "") return [...makers];
  const lower = query.toLowerCase();
  return makers.filter((m) => m.name.toLowerCase().includes(lower) || m.words.test(query));
}

export function makerDriver(maker: Maker, defaultDriver: string): string {
  return maker.id === "summa" ? "summa-dmpl" : defaultDriver;
}

/** The language to set at the machine's panel for a driver; null where the driver sets it itself. */
export function panelLanguage(driverId: string): "HP-GL" | "DM/PL" | null {
  if (driverId === "generic-dmpl" || driverId === "generic-dmpl-ecn") return "DM/PL";
  if (driverId === "summa-hpgl" || driverId === "summa-dmpl") return null;
  return "HP-GL";
}
