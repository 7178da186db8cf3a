// The native side's refusal texts as the operator reads them. The plot commands
// answer English sentences with figures in inches (their form is the peers'
// contract and the log's); the dialogs show each one in the window's language,
// in the operator's unit, without its code, and saying what to do. Every text
// listed here is the native template exactly as the native code writes it.
import { noReasonText, reasonText } from "../../foundation/reasonText";
import { translate } from "../../foundation/translate";
import { lengthShown } from "../../foundation/shownUnits";

/** What a placeholder of a native template holds. */
type FieldKind = "inches" | "number" | "text" | "path" | "reason";

export interface NativeText {
  /** The native format text, character for character. */
  readonly native: string;
  /** One name and kind per placeholder, in order. */
  readonly fields: ReadonlyArray<readonly [string, FieldKind]>;
  /** The English source of what the operator reads; its placeholders are the fields' names (a path is not shown). */
  readonly shown: string;
}

export const nativeTexts: readonly NativeText[] = [
  {
    native: "the job reaches {:.2f} in across and the {} cuts {:.2f} in",
    fields: [["across", "inches"], ["machine", "text"], ["limit", "inches"]],
    shown: "The job reaches {across} across the roll, and the {machine} cuts only {limit}. Narrow the blank to the machine's width, or pick a machine that cuts that wide.",
  },
  {
    native:
      "the job reaches {:.2f} in across and the blank says the film loaded is {:.2f} in wide. Past the edge of the film the blade cuts the strip, not the job.",
    fields: [["across", "inches"], ["width", "inches"]],
    shown:
      "The job reaches {across} across the roll, and the blank says the film loaded is {width} wide. Past the edge of the film the blade cuts the strip, not the job.",
  },
  {
    native: "the job runs {:.1f} in along the roll and the {} takes {:.1f} in",
    fields: [["length", "inches"], ["machine", "text"], ["limit", "inches"]],
    shown: "The job runs {length} along the roll, and the {machine} takes only {limit}. Cut the parts as two shorter jobs, or pick a machine that takes that length.",
  },
  {
    native: "\"{}\" reaches ({}, {}) in plotter units, which is off the machine's own origin. Check the driver's origin corner and the Move X/Y offset.",
    fields: [["part", "text"], ["x", "number"], ["y", "number"]],
    shown: "“{part}” reaches ({x}, {y}) in plotter units, which is off the machine's own origin. Check the driver's origin corner and the Move X/Y offset.",
  },
  {
    native: "\"{}\" reaches ({}, {}) plotter units and this machine's parser holds {}",
    fields: [["part", "text"], ["x", "number"], ["y", "number"], ["limit", "number"]],
    shown: "“{part}” reaches ({x}, {y}) in plotter units, and this machine reads no more than {limit}. Make the job smaller, or pick a machine that takes it.",
  },
  {
    native: "\"{}\" reaches ({}, {}) plotter units, which is no position on any machine. Check the contour's points, the blank and the Move X/Y offset.",
    fields: [["part", "text"], ["x", "text"], ["y", "text"]],
    shown: "“{part}” reaches ({x}, {y}) in plotter units, which is no position on any machine. Check the contour's points, the blank and the Move X/Y offset.",
  },
  {
    native: "the driver could not be written to {}: {}",
    fields: [["path", "path"], ["why", "reason"]],
    shown: "The driver file could not be saved on this computer — {why}. Make room on the disk, then import it again.",
  },
  {
    native: "the old source marker of `{}` could not be removed, so nothing was installed: {}",
    fields: [["driver", "text"], ["why", "reason"]],
    shown: "Nothing was installed: the old mark of where “{driver}” came from could not be removed — {why}. Check that this computer lets the program write its own files, then import it again.",
  },
  {
    native: "no application directory: {}",
    fields: [["why", "reason"]],
    shown: "The program's own folder on this computer cannot be found — {why}. Restart the program; if this stays, send a report from Cut → Cutting Devices.",
  },
  {
    native: "the driver directory could not be made at {}: {}",
    fields: [["path", "path"], ["why", "reason"]],
    shown: "The folder for driver files could not be made on this computer — {why}. Make room on the disk, then try again.",
  },
  {
    native: "the calibration could not be saved: {}",
    fields: [["why", "reason"]],
    shown: "The calibration could not be saved on this computer — {why}. Make room on the disk, then apply the measurements again.",
  },
];

/** The operating system's words for why a file could not be written, as the operator reads them. */
export const systemReasons: ReadonlyArray<readonly [RegExp, string]> = [
  [/no space left on device|disk full|not enough space/i, "the disk is full"],
  [/quota exceeded/i, "the disk quota of this account is used up"],
  [/read-only file system/i, "the disk is read-only"],
  [/permission denied|operation not permitted|access is denied/i, "this computer does not let the program write there"],
];

function escape(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

interface Compiled {
  readonly text: NativeText;
  readonly pattern: RegExp;
}

const compiled: readonly Compiled[] = nativeTexts.map((text) => {
  const pieces = text.native.split(/\{[^{}]*\}/);
  const groups = text.fields.map(([, kind], k) => (kind === "reason" || (kind === "text" && k === text.fields.length - 1) ? "(.*)" : "(.+?)"));
  let source = "";
  pieces.forEach((piece, k) => {
    source += escape(piece);
    if (k < groups.length) source += groups[k];
  });
  return { text, pattern: new RegExp(`^${source}$`, "s") };
});

function reasonShown(reason: string): string {
  const trimmed = reason.trim();
  for (const [pattern, words] of systemReasons) if (pattern.test(trimmed)) return translate(words);
  return trimmed === "" ? translate("no reason given") : trimmed;
}

function fieldShown(kind: FieldKind, value: string): string {
  switch (kind) {
    case "inches": {
      const inches = Number(value);
      return Number.isFinite(inches) ? lengthShown(inches, "normal") : value;
    }
    case "reason":
      return reasonShown(value);
    default:
      return value;
  }
}

/** The shown sentence of a native refusal text, or null when it is none of the listed ones. */
export function nativeTextShown(message: string): string | null {
  for (const { text, pattern } of compiled) {
    const m = pattern.exec(message);
    if (m === null) continue;
    const vars: Record<string, string> = {};
    text.fields.forEach(([name, kind], k) => {
      if (kind !== "path") vars[name] = fieldShown(kind, m[k + 1] ?? "");
    });
    return translate(text.shown, vars);
  }
  return null;
}

/**
 * What the operator reads for a refusal of the plot commands: the listed native
 * texts in the window's language and unit, any other text through the
 * dictionary (as it is when there is no entry); never the code.
 */
export function refusalText(failure: { readonly message: string }): string {
  // A plain rejection text carries its code in front ("ZEFT_…: words"); the code is for the log.
  const message = failure.message.trim().replace(/^ZEFT_[A-Z_]+(?:: | — )/, "");
  return nativeTextShown(message) ?? translate(message);
}

/** The shown text of anything a plot call failed with: a failure's message as above, else its reason text. */
export function refusalOf(error: unknown): string {
  const message = error !== null && typeof error === "object" ? (error as { message?: unknown }).message : undefined;
  if (typeof message === "string") return message.trim() === "" ? translate(noReasonText) : refusalText({ message });
  return translate(reasonText(error));
}
