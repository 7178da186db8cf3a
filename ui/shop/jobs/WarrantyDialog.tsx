// The warranty record of a finished job: what went on the car. A new record is
// written once; an existing one is shown as it was recorded.
import { useState, type ReactElement } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { notify, reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient } from "../../service/client";
import type { ProjectRow, WarrantyRecord } from "../../service/records";
import { warrantyPayload, warrantyReady, type WarrantyForm } from "./jobText";

export interface WarrantyDialogProps {
  job: ProjectRow;
  /** The record already kept for this job, shown read-only. */
  existing: WarrantyRecord | null;
  onRecorded(record: WarrantyRecord): void;
  onClose(): void;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function initialForm(job: ProjectRow, existing: WarrantyRecord | null): WarrantyForm {
  if (existing !== null) {
    return {
      vehicle: text(existing.vehicle),
      vin: text(existing.vin),
      filmName: text(existing.film_name),
      zeftFilm: existing.zeft_film === true,
      rollSerial: text(existing.roll_serial),
      rollBatch: text(existing.roll_batch),
      customerName: text(existing.customer_name),
      customerPhone: text(existing.customer_phone),
      customerEmail: text(existing.customer_email),
      note: text(existing.note),
    };
  }
  return {
    vehicle: [text(job.vehicle_make), text(job.vehicle_model), job.vehicle_year ?? ""].map((v) => String(v).trim()).filter((v) => v !== "").join(" "),
    vin: text(job.vin),
    filmName: "",
    zeftFilm: true,
    rollSerial: "",
    rollBatch: "",
    customerName: text(job.customer_name),
    customerPhone: text(job.customer_phone),
    customerEmail: text(job.customer_email),
    note: "",
  };
}

export function WarrantyDialog({ job, existing, onRecorded, onClose }: WarrantyDialogProps): ReactElement {
  useLanguage();
  const [form, setForm] = useState<WarrantyForm>(() => initialForm(job, existing));
  const [busy, setBusy] = useState(false);
  const readOnly = existing !== null;
  const set = (change: Partial<WarrantyForm>) => setForm((f) => ({ ...f, ...change }));

  const record = async () => {
    const client = serviceClient();
    if (client === null || busy || !warrantyReady(form)) return;
    setBusy(true);
    try {
      const saved = await client.files.recordWarranty(warrantyPayload(form, job));
      notify("Warranty recorded.", "success");
      onRecorded(saved);
      onClose();
    } catch (thrown) {
      reportFailure(thrown, "Recording the warranty");
      setBusy(false);
    }
  };

  const field = (label: string, key: keyof WarrantyForm, testId: string, placeholder?: string) => (
    <label className="fields__row">
      <span className="fields__label">{translate(label)}</span>
      <input
        className="fields__in"
        value={String(form[key])}
        placeholder={placeholder === undefined ? undefined : translate(placeholder)}
        readOnly={readOnly}
        onChange={(e) => set({ [key]: e.target.value })}
        data-testid={testId}
      />
    </label>
  );

  return (
    <DialogFrame
      onClose={onClose}
      title={translate(readOnly ? "Warranty record" : "Warranty — what went on the car")}
      closeGlyph="×"
      size="narrow"
      className="jobs__warranty"
      closeOnOutside
      overlayTestId="warranty-backdrop"
      boxProps={{ "aria-label": translate(readOnly ? "Warranty record" : "Warranty — what went on the car") }}
    >
      <div className="dlg__body">
        {readOnly && (
          <p className="fields__note" data-testid="warranty-recorded">
            {translate("Recorded. What was fitted cannot be changed — that is what makes it worth having when a claim arrives.")}
          </p>
        )}
        {field("Vehicle", "vehicle", "warranty-vehicle", "Make, model, year")}
        {field("VIN", "vin", "warranty-vin", "17 characters, or the last few off the windscreen")}
        {form.zeftFilm && !readOnly && (
          <p className="fields__note" data-testid="warranty-vin-note">
            {translate("A warranty on ZEFT film has to name the car, or it can never be matched to the owner's own registration. The last few characters are enough.")}
          </p>
        )}
        {field("What was fitted", "filmName", "warranty-film")}
        <label className="plot__check" title={translate("Whether ZEFT supplied it, and therefore whether ZEFT is answerable for it")}>
          <input type="checkbox" checked={form.zeftFilm} disabled={readOnly} onChange={(e) => set({ zeftFilm: e.target.checked })} data-testid="warranty-zeft" />
          <span>{translate("ZEFT film")}</span>
        </label>
        {field("Serial", "rollSerial", "warranty-serial")}
        {field("Batch", "rollBatch", "warranty-batch")}
        {form.zeftFilm ? (
          <>
            {field("Customer", "customerName", "warranty-customer")}
            <div className="fields__row">
              <span className="fields__label">{translate("Reach them on")}</span>
              <input className="fields__in" value={form.customerPhone} readOnly={readOnly} onChange={(e) => set({ customerPhone: e.target.value })} data-testid="warranty-phone" />
              <input className="fields__in" value={form.customerEmail} readOnly={readOnly} onChange={(e) => set({ customerEmail: e.target.value })} data-testid="warranty-email" />
            </div>
          </>
        ) : (
          <p className="fields__note" data-testid="warranty-no-customer">
            {translate(
              "Nothing about the customer is kept for film ZEFT did not supply. There is no warranty from us to claim against, so there is no reason to hold a private person's name and telephone number — the car and the film are still recorded.",
            )}
          </p>
        )}
        {field("Note", "note", "warranty-note", "Anything worth knowing in three years")}
      </div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {translate("Close")}
        </button>
        {!readOnly && (
          <button type="button" className="btn btn--primary" disabled={busy || !warrantyReady(form)} onClick={() => void record()} data-testid="warranty-record">
            {busy ? translate("Saving…") : translate("Record")}
          </button>
        )}
      </div>
    </DialogFrame>
  );
}

