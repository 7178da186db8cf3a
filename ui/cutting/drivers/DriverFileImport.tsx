// The devices dialog's "Not here?" control: a driver file the shop has is
// checked by its name and size, then installed untrusted, so that it must
// cut the calibration figure before a real job. Its messages and labels are
// shown in the window's language.
import { useState, type ChangeEvent } from "react";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { plotInstallDriver } from "../bridge/commands";
import { refusalOf } from "../bridge/refusals";

/** The largest file taken as a driver description (256 KiB). */
export const driverFileLimit = 256 * 1024;

const windowsDriverExtensions = new Set([".gpd", ".inf", ".ppd", ".cat", ".dll", ".exe", ".msi"]);

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot).toLowerCase();
}

export const windowsDriverText =
  "{name} is a Windows printer driver — that is what Windows needs in order to talk to the machine, and it is a different thing from what ZEFT needs. This wants a ZEFT driver file: a small .toml naming the model, its plotter units per inch, its origin corner and its cutting limits. Ask ZEFT for one for this machine — Windows keeps its own driver either way.";
export const otherProgramText =
  "{name} looks like a plotter definition from another program. ZEFT cannot read those — the facts in them are useful and somebody has to write them into a ZEFT .toml. Send it to ZEFT.";
export const tooLargeText = "{name} is {kb} KB — a driver file is a page of text. This is not one.";
export const driverAddedSource =
  "{label} was added. It has not been proved on a machine, so cut the calibration figure from its row and measure it before a real job.";

/** Why a chosen file is not a driver description, or null when it may be one. */
export function driverFileRefusal(name: string, size: number): string | null {
  const extension = extensionOf(name);
  if (windowsDriverExtensions.has(extension)) return translate(windowsDriverText, { name });
  if (extension === ".ini") return translate(otherProgramText, { name });
  if (size > driverFileLimit) return translate(tooLargeText, { name, kb: Math.round(size / 1024) });
  return null;
}

export function driverAddedText(label: string): string {
  return translate(driverAddedSource, { label });
}

interface Message {
  text: string;
  tone: "ok" | "problem";
}

export function DriverFileImport({ onDone }: { onDone?: () => void }) {
  useLanguage();
  const [reading, setReading] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);

  const choose = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    // Cleared at once, so that choosing the same file again is a new choice.
    input.value = "";
    setMessage(null);
    if (!file) return;
    const refusal = driverFileRefusal(file.name, file.size);
    if (refusal !== null) {
      setMessage({ text: refusal, tone: "problem" });
      return;
    }
    setReading(true);
    try {
      const summary = await plotInstallDriver(await file.text(), false);
      setMessage({ text: driverAddedText(summary.label), tone: "ok" });
      onDone?.();
    } catch (error) {
      setMessage({ text: refusalOf(error), tone: "problem" });
    } finally {
      setReading(false);
    }
  };

  return (
    <div className="driver-import">
      <div className="driver-import__row">
        <span className="fields__note">{translate("Not here?")}</span>
        <label className={`btn btn--small file-pick${reading ? " is-busy" : ""}`} aria-disabled={reading || undefined}>
          {translate(reading ? "Reading…" : "Import a driver file…")}
          <input
            type="file"
            accept=".toml,text/plain"
            disabled={reading}
            data-testid="driver-import-file"
            onChange={(event) => void choose(event)}
          />
        </label>
      </div>
      {message && (
        <p className="driver-import__message" data-tone={message.tone} role="status" data-testid="driver-import-message">
          {message.text}
        </p>
      )}
    </div>
  );
}
