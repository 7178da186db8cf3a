// The vehicle request block of the library's head: "Request a vehicle" opens
// the request form, and once the shop has asked for anything a button with
// the count and the most telling state opens the list of its requests.
import { useCallback, useEffect, useRef, useState, type ChangeEvent } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { toZeftError } from "../../foundation/errors";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient } from "../../service/client";
import type { PatternRequest } from "../../service/shares";
import {
  mostTellingRequest,
  newestFirst,
  photoSides,
  requestFacts,
  requestStateWord,
  requestStatusText,
  requestVehicle,
  sendPatternRequest,
  sentText,
  stillNeeded,
  type PhotoSide,
  type RequestDraft,
} from "./requests";

/** How long the sent sentence stays before the form closes. */
export const sentLingerMs = 2500;

export interface RequestPrefill {
  make: string | null;
  model: string | null;
  year: number | null;
}

/** The shop's requests, newest first, with the closing sentence. */
export function PatternRequestList({ mine }: { mine: readonly PatternRequest[] }) {
  useLanguage();
  return (
    <div className="vreq__list">
      <ul className="vreq__items">
        {newestFirst(mine).map((request) => (
          <li key={request.id} className="vreq__item" data-request={request.id}>
            <span className="vreq__vehicle">{requestVehicle(request)}</span>
            <span className="vreq__state" data-status={request.status}>
              {requestStatusText(request)}
            </span>
            <span className="vreq__facts">{requestFacts(request)}</span>
          </li>
        ))}
      </ul>
      <p className="vreq__closing">{translate("ZEFT answers in the library. A drawn kit appears in the catalogue — press Refresh if it is not there yet.")}</p>
    </div>
  );
}

export interface PatternRequestFormProps {
  make: string | null;
  model: string | null;
  year: number | null;
  mine: readonly PatternRequest[];
  onClose(): void;
  /** Called when the form closes after a filed request. */
  onFiled(): void;
}

const digitsOnly = (value: string) => value.replace(/\D/g, "").slice(0, 4);

function TextField({ label, value, placeholder, onChange }: { label: string; value: string; placeholder?: string; onChange(value: string): void }) {
  return (
    <label className="vreq__field">
      <span className="fields__label">{translate(label)}</span>
      <input className="fields__in" type="text" value={value} placeholder={placeholder ? translate(placeholder) : undefined} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

function PhotoButton({ side, chosen, disabled, onChoose }: { side: PhotoSide; chosen: File | undefined; disabled: boolean; onChoose(file: File | undefined): void }) {
  const input = useRef<HTMLInputElement>(null);
  const label = chosen ? translate("Replace — {side}", { side: translate(side) }) : translate("Add a photo — {side}", { side: translate(side) });
  const picked = (e: ChangeEvent<HTMLInputElement>) => {
    const file = e.target.files?.[0];
    if (file) onChoose(file);
    e.target.value = "";
  };
  return (
    <span className="vreq__photo">
      <button type="button" className="btn btn--small" disabled={disabled} aria-pressed={chosen !== undefined} onClick={() => input.current?.click()}>
        {chosen && <span className="vreq__tick">✓</span>}
        {label}
      </button>
      <input ref={input} type="file" accept="image/*" hidden data-side={side} aria-label={label} onChange={picked} />
    </span>
  );
}

/** The request form, as a dialog over the library. */
export function PatternRequestForm({ make, model, year, mine, onClose, onFiled }: PatternRequestFormProps) {
  useLanguage();
  const [draft, setDraft] = useState<RequestDraft>({
    make: make ?? "",
    model: model ?? "",
    subModel: "",
    trim: "",
    year: year === null ? "" : digitsOnly(String(year)),
    through: "",
    note: "",
  });
  const [photos, setPhotos] = useState<Partial<Record<PhotoSide, File>>>({});
  const [sending, setSending] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [sent, setSent] = useState<string | null>(null);
  const closed = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      closed.current = true;
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  const set = (key: keyof RequestDraft) => (value: string) => setDraft((d) => ({ ...d, [key]: key === "year" || key === "through" ? digitsOnly(value) : value }));
  const needed = stillNeeded(draft);

  const send = async () => {
    const client = serviceClient();
    if (!client || sending || needed.length > 0) return;
    setSending(true);
    setProblem(null);
    try {
      const { failed } = await sendPatternRequest(client.files, draft, photos);
      if (closed.current) return;
      setSent(sentText(failed));
      timer.current = setTimeout(() => {
        timer.current = null;
        onFiled();
        onClose();
      }, sentLingerMs);
    } catch (failure) {
      if (!closed.current) setProblem(translate(toZeftError(failure).message));
    } finally {
      if (!closed.current) setSending(false);
    }
  };

  return (
    <DialogFrame
      onClose={onClose}
      busy={sending}
      title={translate("Request a vehicle")}
      closeGlyph={null}
      size="narrow"
      className="vreq__dlg"
      closeOnOutside
      boxProps={{ "aria-label": translate("Request a vehicle") }}
    >
      <div className="dlg__body vreq__body">
        {sent !== null ? (
          <p className="vreq__sent" role="status">
            {sent}
          </p>
        ) : (
          <>
            <div className="vreq__grid">
              <TextField label="Make" value={draft.make} onChange={set("make")} />
              <TextField label="Model" value={draft.model} onChange={set("model")} />
              <TextField label="Sub-model" value={draft.subModel} onChange={set("subModel")} />
              <TextField label="Trim" value={draft.trim} onChange={set("trim")} />
              <TextField label="Year" value={draft.year} placeholder="2024" onChange={set("year")} />
              <TextField label="Through" value={draft.through} placeholder="optional" onChange={set("through")} />
            </div>
            <label className="vreq__field">
              <span className="fields__label">{translate("Anything else the designer should know")}</span>
              <textarea
                className="fields__in vreq__note"
                value={draft.note}
                placeholder={translate("Which panels, how soon, anything unusual about this car")}
                onChange={(e) => set("note")(e.target.value)}
              />
            </label>
            <p className="fields__note">{translate("Photographs help more than anything else here — a kit drawn from a description alone tends to be the wrong trim.")}</p>
            <div className="vreq__photos">
              {photoSides.map((side) => (
                <PhotoButton key={side} side={side} chosen={photos[side]} disabled={sending} onChoose={(file) => setPhotos((p) => ({ ...p, [side]: file }))} />
              ))}
            </div>
            {problem !== null && (
              <p className="vreq__problem" role="alert">
                {problem}
              </p>
            )}
          </>
        )}
        {mine.length > 0 && <PatternRequestList mine={mine} />}
      </div>
      {sent === null && (
        <div className="dlg__foot">
          {needed.length > 0 && <p className="vreq__needed">{translate("Still needed: {what}.", { what: needed.map((label) => translate(label)).join(", ") })}</p>}
          <span className="dlg__spacer" />
          <button type="button" className="btn" disabled={sending} onClick={onClose}>
            {translate("Cancel")}
          </button>
          <button type="button" className="btn btn--primary" disabled={sending || needed.length > 0} onClick={() => void send()}>
            {translate(sending ? "Sending…" : "Send to ZEFT")}
          </button>
        </div>
      )}
    </DialogFrame>
  );
}

/** Reads the shop's requests; a failure counts as none. */
async function readRequests(): Promise<PatternRequest[]> {
  const client = serviceClient();
  if (!client) return [];
  try {
    return await client.files.listPatternRequests();
  } catch {
    return [];
  }
}

/** The block itself: the request button, the count of requests with their list, and the form. */
export function VehicleRequests({ prefill }: { prefill: RequestPrefill }) {
  useLanguage();
  const configured = serviceClient() !== null;
  const [mine, setMine] = useState<PatternRequest[]>([]);
  const [listOpen, setListOpen] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const reads = useRef(0);

  const reload = useCallback(async () => {
    const read = ++reads.current;
    const requests = await readRequests();
    if (read === reads.current) setMine(requests);
  }, []);

  useEffect(() => {
    void reload();
    return () => {
      reads.current += 1;
    };
  }, [reload]);

  const telling = mostTellingRequest(mine);
  const toggleList = () => {
    if (!listOpen) void reload();
    setListOpen(!listOpen);
  };

  return (
    <>
      <button
        type="button"
        className="btn btn--small"
        disabled={!configured}
        title={translate(configured ? "Not in the catalogue? Ask ZEFT to draw it" : "This build names no ZEFT service, so a vehicle cannot be requested from here.")}
        onClick={() => setFormOpen(true)}
      >
        {translate("Request a vehicle")}
      </button>
      {telling !== null && (
        <button
          type="button"
          className="btn btn--small vreq__count"
          aria-expanded={listOpen}
          title={translate("What ZEFT has done with the vehicles this shop has asked for")}
          onClick={toggleList}
        >
          {translate("{n} request(s) · {state}", { n: mine.length, state: requestStateWord(telling.status) })}
        </button>
      )}
      {listOpen && mine.length > 0 && (
        <div className="vreq__panel">
          <PatternRequestList mine={mine} />
        </div>
      )}
      {formOpen && (
        <PatternRequestForm
          make={prefill.make}
          model={prefill.model}
          year={prefill.year}
          mine={mine}
          onClose={() => setFormOpen(false)}
          onFiled={() => void reload()}
        />
      )}
    </>
  );
}
