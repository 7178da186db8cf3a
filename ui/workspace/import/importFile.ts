import { decodeUtf16, decodeUtf8, latin1, utf16Order } from "./bytesText";
import type { ImportedDrawing } from "./drawing";
import { readHpgl } from "./hpgl";
import { ImportError, importError } from "./importError";
import { readCwe } from "./cwe";
import { readPdf } from "./pdf";
import { readPostScript } from "./postScript";
import { sniffImportFormat } from "./sniff";
import { readSvgImport } from "./svgImport";
import { repeatsTooOften, RepeatsTooOftenError } from "../../editor/document/useExpansion";

/** The chooser's accepted file types. */
export const importAccept = ".svg,.eps,.ps,.ai,.plt,.hpgl,.hgl,.cwe,.ppf,.cdl,.pdf";

function decodeText(bytes: Uint8Array, fallback: "utf-8" | "latin1"): string {
  const order = utf16Order(bytes);
  if (order !== null) return decodeUtf16(bytes, order);
  return fallback === "utf-8" ? decodeUtf8(bytes) : latin1(bytes);
}

/** Reads a chosen file's bytes into a drawing, or throws `ImportError`. */
export function importFile(bytes: Uint8Array, fileName: string): ImportedDrawing {
  if (bytes.length === 0) throw new ImportError(importError("That file is empty.").message, fileName);
  const format = sniffImportFormat(bytes, fileName);
  switch (format) {
    case "svg":
      try {
        return readSvgImport(decodeText(bytes, "utf-8"));
      } catch (error) {
        if (error instanceof RepeatsTooOftenError) throw importError(repeatsTooOften, "", { file: fileName });
        throw error;
      }
    case "hpgl":
      return readHpgl(decodeText(bytes, "latin1"));
    case "eps":
      return readPostScript(bytes);
    case "pdf":
      return readPdf(bytes);
    case "cwe":
      return readCwe(bytes);
    case null:
      throw importError(
        "This file is not one this program can read.",
        "It can read SVG, PDF, EPS, HP-GL plotter and SignLab files (.svg, .pdf, .eps, .ai, .plt, .cwe, .cdl).",
      );
  }
}
