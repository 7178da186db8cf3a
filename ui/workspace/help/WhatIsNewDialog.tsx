// What is new: the notes of the given releases, newest first. Closing it in
// any way records the running version as seen.
import { useEffect, useRef } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { productVersion } from "../../foundation/product";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { releaseDate, writeSeenVersion, type ReleaseNote } from "./releaseNotes";

function NoteList({ heading, sentences }: { heading: string; sentences: readonly string[] }) {
  if (sentences.length === 0) return null;
  return (
    <>
      <h4 className="whatsnew__heading">{translate(heading)}</h4>
      <ul className="whatsnew__list">
        {sentences.map((s, i) => (
          <li key={i}>{s}</li>
        ))}
      </ul>
    </>
  );
}

export function WhatIsNewDialog({ releases, onClose }: { releases: readonly ReleaseNote[]; onClose(): void }) {
  useLanguage();
  const gotIt = useRef<HTMLButtonElement>(null);
  const closed = useRef(false);

  const finish = () => {
    if (closed.current) return;
    closed.current = true;
    writeSeenVersion(productVersion);
    onClose();
  };

  useEffect(() => {
    gotIt.current?.focus();
  }, []);

  return (
    <DialogFrame onClose={finish} title={translate("What is new")} titleId="whatsnew-title" size="narrow" className="whatsnew" closeOnOutside boxProps={{ "aria-labelledby": "whatsnew-title" }}>
      <div className="dlg__body whatsnew__body">
        {releases.map((r) => (
          <section key={r.version} className="whatsnew__release" data-version={r.version}>
            <h3 className="whatsnew__version">
              {translate("Version {version}", { version: r.version })} <span className="whatsnew__date">{releaseDate(r.date)}</span>
            </h3>
            <NoteList heading="Added" sentences={r.added} />
            <NoteList heading="Fixed" sentences={r.fixed} />
          </section>
        ))}
      </div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        <button ref={gotIt} type="button" className="btn btn--primary" onClick={finish}>
          {translate("Got it")}
        </button>
      </div>
    </DialogFrame>
  );
}
