// How to install the plotter in the operating system first: the program
// reaches a USB plotter only through the print queue the system makes for it.
// The steps follow the platform the desktop shell reports.
import { useEffect, useState, type ReactElement } from "react";
import { shellInfo } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";

export type SetUpPlatform = "macos" | "linux" | "windows";

export interface SetUpStepsProps {
  /** Closed behind one button until asked for, with a button to hide it again. */
  compact?: boolean;
  /** The make and model to put in the queue's name, e.g. "Graphtec CE6000". */
  example?: string;
}

export function setUpPlatform(reported: string | null | undefined): SetUpPlatform {
  if (reported === "macos") return "macos";
  if (reported === "linux") return "linux";
  return "windows";
}

const macSteps = [
  "Plug the plotter into the computer with the USB cable and switch it on.",
  "Open “System Settings → Printers & Scanners”. A USB plotter usually appears there by itself — if it is already in that list, it is done and you can close this.",
  "If it is not there, press “Add Printer, Scanner or Fax…” and wait a few seconds on the “Default” tab for the machine to appear in the list.",
  "If the plotter is on the network instead of the cable, use the “IP” tab: type its address, choose protocol “HP Jetdirect – Socket”, and leave the port at 9100.",
  "Whatever it offers under “Use:” is fine — this program sends the cutting file untouched and the driver never sees it. If it offers nothing, choose “Select Software…” and pick “Generic PostScript Printer”.",
  "Give it the name below and press Add. This window finds it by itself within a couple of seconds — you do not have to start again.",
  "If the machine never appears in that list at all, it is not a USB printer but a cutter on a serial adapter, and it needs no printer: it appears in this window by the adapter's port name. Choose it there, then set the port speed on the machine's row to the one in the plotter's own menu.",
] as const;

const windowsSteps = [
  "Plug the plotter into the computer with the USB cable and switch it on.",
  "Open Settings → Bluetooth & devices → Printers & scanners (or the old Control Panel → Devices and Printers).",
  "If the plotter is already there, open it, choose “Printer properties → Ports”, and write down the port — it will be USB001, USB002 or similar. Then skip to the last step and check the name.",
  "If it is not there, press “Add device” and then “The printer that I want isn't listed”.",
  "Choose “Add a local printer or network printer with manual settings”.",
  "For the port, pick the USB00… entry the plotter is on. If the machine is on the network instead, choose “Standard TCP/IP Port”, type its address, and leave the type as RAW on port 9100.",
  "For the driver, choose manufacturer “Generic” and printer “Generic / Text Only”. That is deliberate: this program sends the cutting file to the machine untouched, and a real printer driver would rewrite it into something a plotter cannot read.",
  "Name it, do not share it, and finish.",
  "If the plotter is on a COM cable or a USB-serial adapter (CH340, PL2303 and the like), skip all of this: no printer is needed. Once the adapter's driver is installed the port appears in this window by its name — COM3 or similar. Choose it, then set the port speed on the machine's row to the one in the plotter's own menu.",
] as const;

const linuxSteps = [
  "Plug the plotter into the computer with the USB cable and switch it on.",
  "Open the system's printer settings (Settings → Printers, or the print system's page at http://localhost:631). A USB plotter usually appears there by itself — if it is already in that list, it is done and you can close this.",
  "If it is not there, press “Add Printer” and wait a few seconds for the machine to appear among the local printers.",
  "If the plotter is on the network instead of the cable, choose “AppSocket/HP JetDirect”, type its address, and leave the port at 9100.",
  "Whatever it offers as a driver is fine — this program sends the cutting file untouched and the driver never sees it. If it asks, choose “Raw Queue” or “Generic PostScript Printer”.",
  macSteps[5],
  macSteps[6],
  "Adding a printer needs a user in the group “lpadmin”, and a serial adapter one in the group “dialout”. Ask whoever looks after this computer if either is refused.",
] as const;

const headings: Record<SetUpPlatform, string> = {
  macos: "Install the plotter in macOS first",
  linux: "Install the plotter in Linux first",
  windows: "Install the plotter in Windows first",
};

const stepsOf: Record<SetUpPlatform, readonly string[]> = { macos: macSteps, linux: linuxSteps, windows: windowsSteps };

/**
 * The name to give the queue. A print queue on Linux takes no blanks, and an
 * underscore would join "ZEFT" to the next word, so the words there are joined
 * by hyphens.
 */
export function queueNameLine(platform: SetUpPlatform, example: string | undefined): string {
  const model = example?.trim() ?? "";
  if (platform === "linux") {
    return model === ""
      ? translate("Name it “ZEFT-”, then your own make and model")
      : translate("Name it “ZEFT-{example}”", { example: model.replace(/\s+/g, "-") });
  }
  return model === "" ? translate("Name it “ZEFT”, then your own make and model") : translate("Name it “ZEFT {example}”", { example: model });
}

/** The platform the desktop shell reports; undefined until it has answered. */
function usePlatform(): SetUpPlatform | undefined {
  const [platform, setPlatform] = useState<SetUpPlatform | undefined>(undefined);
  useEffect(() => {
    let live = true;
    shellInfo().then(
      (info) => live && setPlatform(setUpPlatform(info?.platform)),
      () => live && setPlatform("windows"),
    );
    return () => {
      live = false;
    };
  }, []);
  return platform;
}

export function SetUpSteps({ compact = false, example }: SetUpStepsProps): ReactElement {
  useLanguage();
  const platform = usePlatform();
  const [open, setOpen] = useState(!compact);

  if (compact && !open) {
    return (
      <div className="setup-steps" data-open="false">
        <button type="button" className="btn btn--small" onClick={() => setOpen(true)} data-testid="setup-steps-open">
          {translate("My plotter is not in this list…")}
        </button>
      </div>
    );
  }

  return (
    <section className="setup-steps" data-open="true" data-platform={platform ?? ""} data-testid="setup-steps">
      {platform !== undefined && (
        <>
          <h3 className="setup-steps__heading">{translate(headings[platform])}</h3>
          <p className="setup-steps__text">
            {translate(
              "This program talks to a plotter through the print queue the operating system makes for it, so the machine has to exist there before it can appear here. It is set up once and never again.",
            )}
          </p>
          <ol className="setup-steps__list" data-testid="setup-steps-list">
            {stepsOf[platform].map((step) => (
              <li key={step}>{translate(step)}</li>
            ))}
          </ol>
          <p className="setup-steps__name" data-testid="setup-steps-name">
            {queueNameLine(platform, example)}
          </p>
          <p className="setup-steps__text">
            {translate(
              "“ZEFT” is how you tell the plotter from the printers in that list, and this program reads the make and model out of the rest of the name.",
            )}
          </p>
          <p className="setup-steps__text">
            {translate("It is not required — a plotter whose port carries its own name is recognised either way.")}
          </p>
          {platform === "windows" && (
            <div className="setup-steps__warn" data-testid="setup-steps-test-page">
              <p className="setup-steps__name">{translate("Do not press “Print a test page.”")}</p>
              <p className="setup-steps__text">
                {translate(
                  "Windows would send a page of text to the plotter, and the plotter would try to cut it. Load film for a real part instead: the first cut is the test.",
                )}
              </p>
            </div>
          )}
        </>
      )}
      {compact && (
        <button type="button" className="btn btn--small" onClick={() => setOpen(false)} data-testid="setup-steps-hide">
          {translate("Hide these steps")}
        </button>
      )}
    </section>
  );
}
