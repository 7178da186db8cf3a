import { decodeUtf16, indexOfAscii, indexOfCadlink, latin1, utf16Order } from "./bytesText";

export type ImportFormat = "cwe" | "pdf" | "eps" | "svg" | "hpgl";

const cadlinkWindow = 1024 * 1024;
const pdfWindow = 1024;
const utf16Head = 4096;
const byteHead = 2048;

/** The first bytes as text: UTF-16 when they start as UTF-16 markup, else one character per byte. */
export function textHead(bytes: Uint8Array): string {
  const order = utf16Order(bytes);
  if (order !== null) return decodeUtf16(bytes.subarray(0, utf16Head), order);
  return latin1(bytes, 0, byteHead);
}

const svgTag = /<(?:[A-Za-z_][\w.-]*:)?svg[\s>]/i;
const hpglStart = /(?:^|[\s;])(?:IN|DF|BP)\s*;/;
const hpglPen = /P[UDA]-?\d/;

const byExtension: ReadonlyArray<readonly [RegExp, ImportFormat]> = [
  [/\.svg$/i, "svg"],
  [/\.(?:eps|ps|ai)$/i, "eps"],
  [/\.(?:plt|hpgl|hgl)$/i, "hpgl"],
  [/\.(?:cwe|ppf|cdl)$/i, "cwe"],
  [/\.pdf$/i, "pdf"],
];

/** Decides the format from the content first and the file name second; null when neither tells. */
export function sniffImportFormat(bytes: Uint8Array, fileName: string): ImportFormat | null {
  if (indexOfCadlink(bytes, cadlinkWindow) >= 0) return "cwe";
  if (indexOfAscii(bytes, "%PDF-", pdfWindow) >= 0) return "pdf";
  const head = textHead(bytes);
  const dosEps = bytes.length > 4 && bytes[0] === 0xc5 && bytes[1] === 0xd0 && bytes[2] === 0xd3 && bytes[3] === 0xc6;
  if (dosEps || head.includes("%!PS")) return "eps";
  if (svgTag.test(head) || (/<\?xml/i.test(head) && /svg/i.test(head))) return "svg";
  if (hpglStart.test(head) || hpglPen.test(head)) return "hpgl";
  for (const [pattern, format] of byExtension) if (pattern.test(fileName)) return format;
  return null;
}
