// Test support: tiny PDF files written by hand, object by object.
import { crc32, deflateSync } from "node:zlib";

export type Part = string | Uint8Array;

function bytesOf(part: Part): Uint8Array {
  if (typeof part !== "string") return part;
  const out = new Uint8Array(part.length);
  for (let k = 0; k < part.length; k++) out[k] = part.charCodeAt(k) & 0xff;
  return out;
}

export function join(parts: readonly Part[]): Uint8Array {
  const chunks = parts.map(bytesOf);
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

/** A stream object body: the dictionary entries (without Length) and the data. */
export function stream(entries: string, data: Part): Part[] {
  const d = bytesOf(data);
  return [`<< ${entries} /Length ${d.length} >>\nstream\n`, d, "\nendstream"];
}

/** A flate stream of `content`, optionally cut to its first `keep` bytes. */
export function flateStream(entries: string, content: Part, keep?: number): Part[] {
  const packed = new Uint8Array(deflateSync(bytesOf(content)));
  return stream(`/Filter /FlateDecode ${entries}`, keep === undefined ? packed : packed.subarray(0, keep));
}

/**
 * A file of numbered objects (1, 2, …) and a trailer; no cross-reference
 * table, which the reader does not need.
 */
export function pdfFile(objects: readonly (Part | Part[])[], trailer = "<< /Root 1 0 R >>"): Uint8Array {
  const parts: Part[] = ["%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"];
  objects.forEach((body, k) => {
    parts.push(`${k + 1} 0 obj\n`, ...(Array.isArray(body) ? body : [body]), "\nendobj\n");
  });
  if (trailer !== "") parts.push(`trailer\n${trailer}\n`);
  parts.push("%%EOF\n");
  return join(parts);
}

/** Catalog (1), page tree (2), one page (3) with the given extra entries, its content (4), then `more`. */
export function onePage(content: Part[] | Part, pageEntries = "", more: (Part | Part[])[] = []): Uint8Array {
  return pdfFile([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
    `<< /Type /Page /Parent 2 0 R /Contents 4 0 R ${pageEntries} >>`,
    Array.isArray(content) ? content : stream("", content),
    ...more,
  ]);
}

/** A one-pixel PNG, grey. */
export function tinyPng(): Uint8Array {
  const chunk = (type: string, data: Uint8Array): Uint8Array => {
    const body = join([type, data]);
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    out.set(body, 4);
    view.setUint32(8 + data.length, crc32(body));
    return out;
  };
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, 1);
  view.setUint32(4, 1);
  header.set([8, 0, 0, 0, 0], 8);
  return join([
    Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a),
    chunk("IHDR", header),
    chunk("IDAT", new Uint8Array(deflateSync(Uint8Array.of(0, 128)))),
    chunk("IEND", new Uint8Array(0)),
  ]);
}
