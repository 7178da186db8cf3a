// Photo from Phone: the photos the shop took with its phone, kept on the
// service; picking one downloads it and hands it to Place Photo for Tracing.
import { useCallback, useEffect, useRef, useState } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { errorMessage, toZeftError } from "../../foundation/errors";
import { shopPhonePageUrl } from "../../foundation/settings";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient } from "../../service/client";
import type { PhotosApi, ShopPhoto } from "../../service/photos";

/** The name a picked photo is handed on under: its note (else "phone-photo"), ".png" for PNG and ".jpg" otherwise. */
export function phonePhotoFileName(photo: Pick<ShopPhoto, "note" | "contentType">): string {
  const base = (photo.note ?? "").trim() || "phone-photo";
  return `${base}.${photo.contentType.toLowerCase() === "image/png" ? "png" : "jpg"}`;
}

/** A time as day, short month, hour and minute in the user's locale; "" for an unreadable one. */
export function photoTime(iso: string | null | undefined): string {
  if (!iso) return "";
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return "";
  return at.toLocaleString(undefined, { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" });
}

/** The operator's sentence for a failure. */
function failureText(thrown: unknown): string {
  const e = toZeftError(thrown);
  return translate(e.message === "" ? errorMessage(e.code) : e.message);
}

/** The thumbnail: downloaded only once it scrolls into view. */
function Thumbnail({ photo, photos }: { photo: ShopPhoto; photos: PhotosApi }) {
  const holder = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(false);
  const [src, setSrc] = useState<string | null>(null);

  useEffect(() => {
    const el = holder.current;
    if (el === null) return;
    if (typeof IntersectionObserver === "undefined") {
      setVisible(true);
      return;
    }
    const watcher = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        setVisible(true);
        watcher.disconnect();
      }
    });
    watcher.observe(el);
    return () => watcher.disconnect();
  }, []);

  useEffect(() => {
    if (!visible) return;
    let live = true;
    let made: string | null = null;
    photos
      .download(photo)
      .then((blob) => {
        if (!live) return;
        made = URL.createObjectURL(blob);
        setSrc(made);
      })
      .catch(() => {
        // the row stays without its picture; picking still works
      });
    return () => {
      live = false;
      if (made !== null) URL.revokeObjectURL(made);
    };
  }, [visible, photo, photos]);

  return (
    <div ref={holder} className="phone__thumb" data-testid="phone-thumb">
      {src !== null && <img src={src} alt="" />}
    </div>
  );
}

type Listing = { state: "loading" } | { state: "failed"; text: string } | { state: "ready"; photos: ShopPhoto[] };

export function PhotoFromPhoneDialog({ onPick, onClose }: { onPick(file: File): unknown; onClose(): void }) {
  useLanguage();
  const [client] = useState(() => serviceClient());
  const [listing, setListing] = useState<Listing>({ state: "loading" });
  const [busy, setBusy] = useState<{ id: string; kind: "pick" | "remove" } | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const asked = useRef(0);
  // set at once, so a second click before the next render does nothing
  const claimed = useRef(false);
  const begin = (id: string, kind: "pick" | "remove"): boolean => {
    if (client === null || claimed.current) return false;
    claimed.current = true;
    setBusy({ id, kind });
    setProblem(null);
    return true;
  };
  const end = () => {
    claimed.current = false;
    if (mounted.current) setBusy(null);
  };
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const list = useCallback(async () => {
    if (client === null) return;
    const ask = ++asked.current;
    setListing({ state: "loading" });
    setProblem(null);
    try {
      const photos = await client.photos.list();
      if (mounted.current && ask === asked.current) setListing({ state: "ready", photos });
    } catch (thrown) {
      if (mounted.current && ask === asked.current) setListing({ state: "failed", text: failureText(thrown) });
    }
  }, [client]);

  useEffect(() => {
    void list();
  }, [list]);

  const pick = async (photo: ShopPhoto) => {
    if (!begin(photo.id, "pick") || client === null) return;
    try {
      const blob = await client.photos.download(photo);
      const file = new File([blob], phonePhotoFileName(photo), { type: photo.contentType });
      await onPick(file);
    } catch (thrown) {
      if (mounted.current) setProblem(failureText(thrown));
      end();
      return;
    }
    try {
      await client.photos.markPlaced(photo.id);
    } catch {
      // the photo is placed; "new" on the list is all that is lost
    }
    end();
    onClose();
  };

  const remove = async (photo: ShopPhoto) => {
    if (!begin(photo.id, "remove") || client === null) return;
    try {
      await client.photos.remove(photo.id);
      if (mounted.current)
        setListing((now) => (now.state === "ready" ? { state: "ready", photos: now.photos.filter((p) => p.id !== photo.id) } : now));
    } catch (thrown) {
      if (mounted.current) setProblem(failureText(thrown));
    } finally {
      end();
    }
  };

  const working = busy !== null;

  let body;
  if (client === null) {
    body = <p className="phone__note">{translate("Sign in to the pattern server first.")}</p>;
  } else if (listing.state === "loading") {
    body = <p className="phone__note">{translate("Loading…")}</p>;
  } else if (listing.state === "failed") {
    body = (
      <p className="phone__problem" role="alert">
        {listing.text}
      </p>
    );
  } else if (listing.photos.length === 0) {
    body = (
      <p className="phone__note">
        {translate(
          "No photos from the phone yet. On the shop's phone, open {address}, take a photo on the Photos tab, and it is listed here.",
          { address: shopPhonePageUrl },
        )}
      </p>
    );
  } else {
    body = (
      <ul className="phone__list" role="list">
        {listing.photos.map((photo) => {
          const note = (photo.note ?? "").trim();
          const created = photoTime(photo.createdAt);
          return (
            <li key={photo.id} className="phone__row" data-photo={photo.id}>
              <button
                type="button"
                className="phone__pick"
                title={translate("Place under the drawing for tracing")}
                disabled={working}
                onClick={() => void pick(photo)}
              >
                <Thumbnail photo={photo} photos={client.photos} />
                <span className="phone__text">
                  <span className="phone__name">{note !== "" ? note : created}</span>
                  {note !== "" && created !== "" && <span className="phone__time">{created}</span>}
                  <span className="phone__state" data-placed={photo.placedAt ? "yes" : "no"}>
                    {busy?.id === photo.id && busy.kind === "pick" ? translate("Opening…") : translate(photo.placedAt ? "opened before" : "new")}
                  </span>
                </span>
              </button>
              <button
                type="button"
                className="phone__delete"
                title={translate("Delete from the account")}
                aria-label={translate("Delete from the account")}
                disabled={working}
                onClick={() => void remove(photo)}
              >
                ×
              </button>
            </li>
          );
        })}
      </ul>
    );
  }

  return (
    <DialogFrame
      onClose={onClose}
      busy={working}
      title={translate("Photo from Phone")}
      titleId="phone-title"
      closeGlyph={null}
      size="narrow"
      className="phone"
      boxProps={{ "aria-labelledby": "phone-title" }}
    >
      <div className="dlg__body phone__body">
        {body}
        {problem !== null && (
          <p className="phone__problem" role="alert">
            {problem}
          </p>
        )}
      </div>
      <div className="dlg__foot">
        <button type="button" className="btn" disabled={working || client === null} onClick={() => void list()}>
          {translate("Refresh")}
        </button>
        <span className="dlg__spacer" />
        <button type="button" className="btn btn--primary" disabled={working} onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}
