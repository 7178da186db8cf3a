// About: the program and its version, the typefaces it ships with their
// licence and attribution, and (inside the desktop shell) this machine.
import { useEffect, useState } from "react";
import { fontCatalogue, fontCopyrights, fontLicenceText, type FontKind } from "../../editor/text/fontCatalogue";
import { DialogFrame } from "../../foundation/DialogFrame";
import { productVersion } from "../../foundation/product";
import { inDesktopShell, shellInfo } from "../../foundation/shell";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";

const kindNames: Readonly<Record<FontKind, string>> = {
  sans: "Sans",
  condensed: "Condensed",
  marker: "Marker",
  display: "Display",
  typewriter: "Typewriter",
  script: "Script",
};

/** The shell's web engine, which `shell_info` names only by its version. */
export const shellFrameworkName = "WebKitGTK";

const pending = "…";

interface MachineLine {
  platform: string;
  arch: string;
  framework: string;
}

/** "platform · arch · framework", each part "…" until it is known. */
export function machineLine(facts: MachineLine | null): string {
  const line = facts ?? { platform: pending, arch: pending, framework: pending };
  return [line.platform || pending, line.arch || pending, line.framework || pending].join(" · ");
}

function ThisMachine() {
  const [facts, setFacts] = useState<MachineLine | null>(null);
  useEffect(() => {
    let live = true;
    shellInfo()
      .then((info) => {
        if (!live || info === null) return;
        const version = (info.frameworkVersion ?? "").trim();
        setFacts({ platform: info.platform, arch: info.arch, framework: version ? `${shellFrameworkName} ${version}` : "" });
      })
      .catch(() => {
        // the parts stay "…": About still says everything else
      });
    return () => {
      live = false;
    };
  }, []);
  return (
    <section className="about__section">
      <h3 className="about__heading">{translate("This machine")}</h3>
      <p className="about__machine" data-testid="about-machine">
        {machineLine(facts)}
      </p>
    </section>
  );
}

function LicenceText() {
  const [text, setText] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const [asked, setAsked] = useState(false);
  useEffect(() => {
    if (!asked) return;
    let live = true;
    fontLicenceText()
      .then((t) => live && setText(t))
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
    };
  }, [asked]);
  return (
    <details className="about__licence" onToggle={(e) => (e.currentTarget as HTMLDetailsElement).open && setAsked(true)}>
      <summary>{translate("Apache License 2.0 — full text")}</summary>
      {failed ? (
        <p className="about__note">{translate("Could not read the font licence text")}</p>
      ) : (
        <pre className="about__licence-text">{text ?? pending}</pre>
      )}
    </details>
  );
}

export function AboutDialog({ onClose }: { onClose(): void }) {
  useLanguage();
  const notices = fontCopyrights().split("\n").filter((n) => n !== "");
  return (
    <DialogFrame
      onClose={onClose}
      title={translate("About ZEFT Software")}
      titleId="about-title"
      closeGlyph="×"
      className="about"
      closeOnOutside
      overlayTestId="about-backdrop"
      boxProps={{ "aria-labelledby": "about-title" }}
    >
      <div className="dlg__body about__body">
        <p className="about__lead">
          {translate(
            "ZEFT Software {version} — pattern editor, material nesting and plotter output for vehicle wrap and paint protection film.",
            { version: productVersion },
          )}
        </p>
        <section className="about__section">
          <h3 className="about__heading">{translate("Bundled typefaces")}</h3>
          <p className="about__note">
            {translate(
              "Every face below is licensed under the Apache License 2.0: free to use commercially, no royalty, no agreement to sign. Cutting a customer’s sign from these outlines is ordinary use of the font — the artwork you produce is yours.",
            )}
          </p>
          <table className="about__fonts">
            <thead>
              <tr>
                <th>{translate("Face")}</th>
                <th>{translate("Style")}</th>
                <th>{translate("Coverage")}</th>
                <th>{translate("Licence")}</th>
              </tr>
            </thead>
            <tbody>
              {fontCatalogue.map((font) => (
                <tr key={font.id} data-font={font.id}>
                  <td>{font.label}</td>
                  <td>{translate(kindNames[font.kind])}</td>
                  <td>{translate(font.cyrillic ? "Latin + Cyrillic" : "Latin")}</td>
                  <td>{font.licence}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
        {inDesktopShell && <ThisMachine />}
        <section className="about__section">
          <h3 className="about__heading">{translate("Attribution")}</h3>
          <div className="about__attribution" data-testid="about-attribution">
            {notices.map((n) => (
              <div key={n} className="about__notice">
                {n}
              </div>
            ))}
          </div>
          <LicenceText />
        </section>
      </div>
    </DialogFrame>
  );
}
