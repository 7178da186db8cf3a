// The preview of the picked vehicle: its parts layout and its photograph, each
// in its own plate. A click on a picture shows it full page; a click or Escape
// closes it, and Escape goes to nothing else while it is open.
import { useEffect, useState } from "react";
import type { CatalogueEntry } from "../../service/documents/catalogue";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { keyCaptureActive } from "../../workspace/commands/keyCapture";
import { artworkUrl } from "./artwork";

type Picture = { state: "loading" } | { state: "ready"; url: string } | { state: "failed" };

function usePicture(path: string | null): Picture | null {
  const [picture, setPicture] = useState<{ path: string; picture: Picture } | null>(null);
  useEffect(() => {
    if (!path) return;
    let live = true;
    setPicture({ path, picture: { state: "loading" } });
    artworkUrl(path).then(
      (url) => live && setPicture({ path, picture: { state: "ready", url } }),
      () => live && setPicture({ path, picture: { state: "failed" } }),
    );
    return () => {
      live = false;
    };
  }, [path]);
  if (!path) return null;
  return picture?.path === path ? picture.picture : { state: "loading" };
}

function Plate({ what, path, missing, onOpen }: { what: string; path: string | null; missing: string; onOpen(url: string, what: string): void }) {
  const picture = usePicture(path);
  let inside;
  if (picture === null) inside = <span className="art__note">{translate(missing)}</span>;
  else if (picture.state === "loading") inside = <span className="art__note">…</span>;
  else if (picture.state === "failed") inside = <span className="art__note art__note--failed">{translate("could not load")}</span>;
  else {
    const url = picture.url;
    inside = (
      <button type="button" className="art__open" title={translate("{what} — open full page", { what: translate(what) })} onClick={() => onOpen(url, what)}>
        <img className="art__img" src={url} alt={translate(what)} />
      </button>
    );
  }
  return (
    <figure className="art__plate" data-plate={what}>
      <figcaption className="label">{translate(what)}</figcaption>
      <div className="art__frame">{inside}</div>
    </figure>
  );
}

function FullPage({ url, what, onClose }: { url: string; what: string; onClose(): void }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || keyCaptureActive()) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      onClose();
    };
    // Caught on the way down, before any other key handler of the page.
    window.addEventListener("keydown", onKey, { capture: true });
    return () => window.removeEventListener("keydown", onKey, { capture: true });
  }, [onClose]);
  return (
    <div className="art__full" role="dialog" aria-label={translate(what)} onClick={onClose}>
      <img className="art__full-img" src={url} alt={translate(what)} />
      <button type="button" className="btn btn--small art__close" onClick={onClose}>
        {translate("Close (Esc)")}
      </button>
    </div>
  );
}

export function ArtworkViewer({ entry }: { entry: CatalogueEntry | null }) {
  useLanguage();
  const [full, setFull] = useState<{ url: string; what: string } | null>(null);
  if (!entry) {
    return (
      <aside className="art">
        <p className="art__empty">{translate("Pick a vehicle to see how its parts lay out, and the car itself.")}</p>
      </aside>
    );
  }
  const open = (url: string, what: string) => setFull({ url, what });
  return (
    <aside className="art">
      <Plate what="Parts layout" path={entry.mapPath} missing="no layout for this kit" onOpen={open} />
      <Plate what="The vehicle" path={entry.photoPath} missing="no photograph for this kit" onOpen={open} />
      {full && <FullPage url={full.url} what={full.what} onClose={() => setFull(null)} />}
    </aside>
  );
}
