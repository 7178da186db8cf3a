// The jobs face of the Home tab: one card per customer job with its status,
// customer, car, drawings, quotes and warranty record; the form that creates
// and edits a job; the customer card; and the quote dialog of a job.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { useStore } from "zustand";
import { DialogFrame } from "../../foundation/DialogFrame";
import { notify, reportFailure } from "../../foundation/notices";
import { currentLanguage, translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient } from "../../service/client";
import { catalogueBrowserStore } from "../../service/documents/browserStore";
import { currentJobStore } from "../../service/documents/currentJob";
import { docTabsStore } from "../../service/documents/docTabs";
import type { JobNote, ProjectRow, WarrantyRecord } from "../../service/records";
import { formatMoney } from "../quote/money";
import { pictureViewBox, QuoteSheetView } from "../quote/QuoteSheetView";
import { buildQuoteSheet, type QuoteSheet } from "../quote/sheet";
import {
  carText,
  checkVin,
  customersOf,
  emptyJobForm,
  formOf,
  jobPayload,
  jobStatus,
  jobStatuses,
  matchingKits,
  parseQuoteText,
  warrantyChipParts,
  yearOf,
  type JobForm,
} from "./jobText";
import { keptSheet, sheetLineCounts } from "./quoteNote";
import { WarrantyDialog } from "./WarrantyDialog";

export interface JobsPageProps {
  /** The face is shown: it loads each time it becomes active. */
  active: boolean;
  /** Opens a pattern of the service in a tab. */
  onOpenPattern(patternId: string): void;
  /** Shows the Catalog face (with the library's filters as they are set). */
  onShowCatalog(): void;
  /** A job to show opened, with its drawings (the dashboard's project rows lead here). */
  openJobId?: string | null;
}

export const noJobServiceText =
  "No ZEFT service is configured, so there is nowhere to keep a job. Jobs live on the server because a car is worked on from more than one seat.";
export const noJobsText = "No jobs yet. A job is one car for one customer — the files cut for it, and what it cost.";
export const oldQuoteText = "Saved before this program kept the proposal itself, so there are no part pictures — everything else is as it was written.";
export const noPaperText = "This quote was saved before the proposal itself was kept, so there is no paper to reprint — only the text below.";
export const unpricedQuoteText =
  "Nothing here has a price, so this quote cannot be printed — a proposal leaves an unpriced part off, and there would be nothing left on the page. Open the drawing, set a multiplier or a fixed price, and save the quote again.";

interface JobFile {
  pattern_id: string;
  version: number;
  saved_at: string;
  name: string | null;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function when(iso: unknown): string {
  const d = new Date(text(iso));
  return Number.isNaN(d.getTime()) ? "" : d.toLocaleDateString(currentLanguage() === "ru" ? "ru-RU" : "en-GB");
}

function readFile(row: Record<string, unknown>): JobFile | null {
  if (typeof row.pattern_id !== "string") return null;
  return {
    pattern_id: row.pattern_id,
    version: typeof row.version === "number" ? row.version : Number(row.version) || 1,
    saved_at: text(row.saved_at),
    name: typeof row.pattern_name === "string" ? row.pattern_name : typeof row.name === "string" ? row.name : null,
  };
}

export function JobsPage({ active, onOpenPattern, onShowCatalog, openJobId = null }: JobsPageProps): ReactElement {
  useLanguage();
  const client = serviceClient();
  const [jobs, setJobs] = useState<ProjectRow[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [warranties, setWarranties] = useState<Map<string, WarrantyRecord>>(new Map());
  const [notes, setNotes] = useState<Map<string, JobNote[]>>(new Map());
  const [open, setOpen] = useState<string | null>(null);
  const [files, setFiles] = useState<Map<string, JobFile[] | "reading">>(new Map());
  const [form, setForm] = useState<{ job: ProjectRow | null; values: JobForm; busy: boolean } | null>(null);
  const [warrantyFor, setWarrantyFor] = useState<ProjectRow | null>(null);
  const [customerKey, setCustomerKey] = useState<string | null>(null);
  const [quote, setQuote] = useState<{ job: ProjectRow; note: JobNote } | null>(null);
  const current = useStore(currentJobStore, (s) => s.job);
  const tabs = useStore(docTabsStore, (s) => s.docs);
  const catalogue = useStore(catalogueBrowserStore, (s) => s.rows);

  const load = useCallback(async () => {
    if (client === null) return;
    setLoading(true);
    try {
      const list = await client.files.listProjects();
      setJobs(list);
      setError(null);
      const now = currentJobStore.getState().job;
      const same = now === null ? undefined : list.find((j) => j.id === now.id);
      if (same !== undefined) currentJobStore.getState().rename(same.id, same.name);
    } catch (thrown) {
      setError(thrown instanceof Error ? thrown.message : String(thrown));
    } finally {
      setLoading(false);
    }
    void client.files
      .listWarranty(null, 500)
      .then((rows) => setWarranties(new Map(rows.filter((r) => r.project_id !== null).map((r) => [r.project_id as string, r]))))
      .catch(() => {});
    void client.jobs
      .searchNotes({ limit: 100, withQuote: true })
      .then((rows) => {
        const byJob = new Map<string, JobNote[]>();
        for (const n of rows) if (n.project_id !== null) byJob.set(n.project_id, [...(byJob.get(n.project_id) ?? []), n]);
        setNotes(byJob);
      })
      .catch(() => {});
  }, [client]);

  useEffect(() => {
    if (active) {
      void load();
      void catalogueBrowserStore.getState().ensure().catch(() => {});
    }
  }, [active, load]);

  const customers = useMemo(() => customersOf(jobs ?? []), [jobs]);

  // Opened on one job: its details show once the list holding it has loaded.
  const readFilesOf = useRef<((job: ProjectRow) => Promise<void>) | null>(null);
  const loaded = jobs !== null;
  useEffect(() => {
    if (openJobId === null || !loaded) return;
    const job = jobs?.find((j) => j.id === openJobId);
    if (!job) return;
    setOpen(job.id);
    void readFilesOf.current?.(job);
  }, [openJobId, loaded]);

  if (client === null) {
    return (
      <section className="jobs" data-testid="jobs">
        <p className="fields__note" data-testid="jobs-no-service">
          {translate(noJobServiceText)}
        </p>
      </section>
    );
  }

  const readFiles = async (job: ProjectRow) => {
    setFiles((m) => new Map(m).set(job.id, "reading"));
    try {
      const rows = (await client.files.projectFiles(job.id)).map(readFile).filter((f): f is JobFile => f !== null);
      setFiles((m) => new Map(m).set(job.id, rows));
    } catch (thrown) {
      reportFailure(thrown, "Reading the job's files");
      setFiles((m) => {
        const next = new Map(m);
        next.delete(job.id);
        return next;
      });
    }
  };

  readFilesOf.current = readFiles;

  const toggle = (job: ProjectRow) => {
    currentJobStore.getState().setJob({ id: job.id, name: job.name });
    if (open === job.id) {
      setOpen(null);
      return;
    }
    setOpen(job.id);
    void readFiles(job);
  };

  const openCar = (job: { id: string; name: string; vehicle_make: unknown; vehicle_model: unknown; vehicle_year: unknown }) => {
    currentJobStore.getState().setJob({ id: job.id, name: job.name });
    const kits = matchingKits(catalogueBrowserStore.getState().rows ?? [], { make: job.vehicle_make, model: job.vehicle_model, year: job.vehicle_year });
    if (kits.length === 1) {
      onOpenPattern(kits[0]!.id);
      return;
    }
    const store = catalogueBrowserStore.getState();
    store.setFilter("make", text(job.vehicle_make).trim());
    store.setFilter("model", text(job.vehicle_model).trim());
    onShowCatalog();
  };

  const changeStatus = async (job: ProjectRow, value: string) => {
    const status = jobStatus(value);
    try {
      const saved = await client.files.setProjectStatus(job.id, status.value);
      setJobs((list) => (list ?? []).map((j) => (j.id === job.id ? { ...j, ...(saved && typeof saved === "object" ? saved : {}), status: status.value } : j)));
      notify(translate("“{name}” — {label}.", { name: job.name, label: translate(status.label) }), "success");
      if (status.value === "done" && !warranties.has(job.id)) setWarrantyFor({ ...job, status: status.value });
    } catch (thrown) {
      reportFailure(thrown, "Changing the status");
    }
  };

  const archive = async (job: ProjectRow) => {
    try {
      await client.files.archiveProject(job.id);
      if (currentJobStore.getState().job?.id === job.id) currentJobStore.getState().setJob(null);
      notify(translate("“{name}” archived.", { name: job.name }), "success");
      await load();
    } catch (thrown) {
      reportFailure(thrown, "Archiving this job");
    }
  };

  const save = async (andOpen = false) => {
    if (form === null || form.busy || form.values.name.trim() === "") return;
    setForm({ ...form, busy: true });
    const editing = form.job;
    try {
      const saved = editing === null ? await client.files.createProject(jobPayload(form.values)) : await client.files.updateProject(editing.id, jobPayload(form.values));
      if (editing === null) currentJobStore.getState().setJob({ id: saved.id, name: saved.name });
      else currentJobStore.getState().rename(saved.id, saved.name);
      notify(editing === null ? "Job created." : "Job updated.", "success");
      setForm(null);
      await load();
      if (andOpen) openCar(saved);
    } catch (thrown) {
      reportFailure(thrown, editing === null ? "Creating this job" : "Updating this job");
      setForm((f) => (f === null ? f : { ...f, busy: false }));
    }
  };

  const list = jobs ?? [];
  return (
    <section className="jobs" data-testid="jobs">
      <div className="jobs__head">
        <button type="button" className="btn btn--primary" onClick={() => setForm({ job: null, values: { ...emptyJobForm }, busy: false })} data-testid="jobs-new">
          {translate("New job")}
        </button>
        <span className="fields__note" data-testid="jobs-count">
          {loading ? translate("loading…") : translate("{n} open", { n: list.length })}
        </span>
        <span className="dlg__spacer" />
        {current !== null && (
          <span className="jobs__current" data-testid="jobs-current">
            {translate("Working on {name}", { name: current.name })}
            <button type="button" className="btn btn--small" onClick={() => currentJobStore.getState().setJob(null)} data-testid="jobs-stop">
              {translate("Stop")}
            </button>
          </span>
        )}
      </div>
      {error !== null && (
        <p className="fields__note" data-tone="problem" data-testid="jobs-error">
          {error}
        </p>
      )}
      {jobs !== null && list.length === 0 && (
        <p className="fields__note" data-testid="jobs-empty">
          {translate(noJobsText)}
        </p>
      )}
      <div className="jobs__list">
        {list.map((job) => {
          const status = jobStatus(job.status);
          const customer = customers.get(text(job.customer_name).trim().toLowerCase()) ?? null;
          const quotes = notes.get(job.id) ?? [];
          const warranty = warranties.get(job.id) ?? null;
          const chip = warranty ? warrantyChipParts(warranty) : null;
          const jobFiles = files.get(job.id);
          const saved = typeof job.last_saved_at === "string" && job.last_saved_at !== "";
          const kits = matchingKits(catalogue ?? [], { make: job.vehicle_make, model: job.vehicle_model, year: job.vehicle_year });
          const isOpen = open === job.id;
          return (
            <article
              key={job.id}
              id={`job-${job.id}`}
              className="jobs__card"
              data-current={current?.id === job.id ? "true" : undefined}
              onClick={(e) => {
                if ((e.target as HTMLElement).closest("button, select, input, a")) return;
                toggle(job);
              }}
              data-testid="job-card"
            >
              <div className="jobs__card-head">
                <strong className="jobs__name" title={translate("Everything on this job — the customer, the drawings and the quotes")}>
                  {job.name}
                </strong>
                {tabs.some((t) => t.kind === "document" && t.projectId === job.id) && <span className="chip" data-testid="job-open-file">{translate("A file is open for this job")}</span>}
                {chip !== null && (
                  <button type="button" className="chip" onClick={() => setWarrantyFor(job)} data-testid="job-warranty">
                    {[chip.film, chip.serial !== null ? translate("roll {serial}", { serial: chip.serial }) : null, chip.batch !== null ? translate("batch {batch}", { batch: chip.batch }) : null]
                      .filter((p) => p !== null)
                      .join(", ")
                      .replace(", ", " — ")}
                  </button>
                )}
                <span className="dlg__spacer" />
                <button type="button" className="btn btn--small" title={translate("Edit this job")} onClick={() => setForm({ job, values: formOf(job), busy: false })} data-testid="job-edit">
                  ✎
                </button>
                <select className="fields__in" value={status.value} title={translate(status.hint)} onChange={(e) => void changeStatus(job, e.target.value)} data-testid="job-status">
                  {jobStatuses.map((s) => (
                    <option key={s.value} value={s.value} title={translate(s.hint)}>
                      {translate(s.label)}
                    </option>
                  ))}
                </select>
              </div>
              <div className="jobs__facts">
                {customer !== null ? (
                  <button type="button" className="btn btn--small" onClick={() => setCustomerKey(customer.key)} data-testid="job-customer">
                    {customer.name}
                    {customer.jobs.length > 1 && ` · ${translate("{n} job(s)", { n: customer.jobs.length })}`}
                  </button>
                ) : (
                  <span className="fields__note">{translate("no customer named")}</span>
                )}
                {carText(job) !== "" && <span>{carText(job)}</span>}
                {text(job.vin) !== "" && <span>{text(job.vin)}</span>}
                <span className="fields__note">{saved ? translate("saved {when}", { when: when(job.last_saved_at) }) : translate("no drawing saved")}</span>
                {quotes.length > 0 && <span className="fields__note">{quotes.length === 1 ? translate("quote saved") : translate("{n} quote(s) saved", { n: quotes.length })}</span>}
                {text(job.status_note) !== "" && <span className="fields__note">{text(job.status_note)}</span>}
              </div>
              <div className="jobs__actions">
                {saved ? (
                  <button type="button" className="btn btn--small" title={translate("The drawings saved against this job — the quote is inside them")} onClick={() => toggle(job)} data-testid="job-drawings">
                    {isOpen ? translate("Hide the drawings") : translate("Open the drawing")}
                  </button>
                ) : (
                  <button
                    type="button"
                    className="btn btn--small"
                    title={translate(kits.length === 1 ? "Open this kit in a tab" : "Choose the kit in the catalogue")}
                    onClick={() => openCar(job)}
                    data-testid="job-open-vehicle"
                  >
                    {translate("Open a vehicle")}
                  </button>
                )}
                <button type="button" className="btn btn--small" title={translate("A finished job. Nothing is deleted — the cuts and the notes stay.")} onClick={() => void archive(job)} data-testid="job-archive">
                  {translate("Archive")}
                </button>
              </div>
              {isOpen && (
                <div className="jobs__details" data-testid="job-details">
                  {text(job.customer_email) !== "" && <span>{text(job.customer_email)}</span>}
                  {text(job.plate) !== "" && <span>{text(job.plate)}</span>}
                  {jobFiles === "reading" && <p className="fields__note">{translate("Reading…")}</p>}
                  {Array.isArray(jobFiles) && jobFiles.length === 0 && (
                    <p className="fields__note" data-testid="job-no-drawing">
                      {translate(
                        quotes.length > 0
                          ? "No drawing has been saved against this job yet — the quote below is filed against it, but there is nothing to reopen and re-price. Save the drawing to keep that too."
                          : "No drawing has been saved against this job yet — so there is no quote to come back to. Open a vehicle, price it, and save.",
                      )}
                    </p>
                  )}
                  {Array.isArray(jobFiles) &&
                    jobFiles.map((f) => (
                      <button
                        key={`${f.pattern_id}-${f.version}`}
                        type="button"
                        className="btn btn--small"
                        title={translate("v{n}, saved {when} — the quote is inside it", { n: f.version, when: when(f.saved_at) })}
                        onClick={() => onOpenPattern(f.pattern_id)}
                        data-testid="job-file"
                      >
                        {`${f.name ?? job.name} · v${f.version}`}
                      </button>
                    ))}
                  {quotes.map((n) => {
                    const sheet = keptSheet(n.quote);
                    return (
                      <button key={n.id} type="button" className="jobs__quote" title={translate("Open this quote")} onClick={() => setQuote({ job, note: n })} data-testid="job-quote">
                        <span>{translate("Quote · {date}", { date: when(n.created_at) })}</span>
                        {sheet !== null && <span>{translate("{n} line(s)", { n: sheetLineCounts(sheet).lines })}</span>}
                        {n.cost_amount !== null && <span>{formatMoney(n.cost_amount, n.currency ?? "RUB")}</span>}
                      </button>
                    );
                  })}
                </div>
              )}
            </article>
          );
        })}
      </div>
      {form !== null && (
        <JobFormDialog
          form={form.values}
          editing={form.job !== null}
          busy={form.busy}
          jobs={list}
          onChange={(values) => setForm({ ...form, values })}
          onSave={(andOpen) => void save(andOpen)}
          onClose={() => setForm(null)}
        />
      )}
      {warrantyFor !== null && (
        <WarrantyDialog
          job={warrantyFor}
          existing={warranties.get(warrantyFor.id) ?? null}
          onRecorded={(record) => setWarranties((m) => new Map(m).set(warrantyFor.id, record))}
          onClose={() => setWarrantyFor(null)}
        />
      )}
      {customerKey !== null && customers.get(customerKey) && (
        <DialogFrame onClose={() => setCustomerKey(null)} title={customers.get(customerKey)!.name} closeGlyph="×" size="narrow" closeOnOutside overlayTestId="customer-card">
          <div className="dlg__body">
            <p>{customers.get(customerKey)!.phones.join(" · ")}</p>
            <p>{customers.get(customerKey)!.emails.join(" · ")}</p>
            {customers.get(customerKey)!.jobs.map((j) => (
              <button
                key={j.id}
                type="button"
                className="jobs__row"
                title={translate("Show this job")}
                onClick={() => {
                  setCustomerKey(null);
                  currentJobStore.getState().setJob({ id: j.id, name: j.name });
                  setOpen(j.id);
                  void readFiles(j);
                  document.getElementById(`job-${j.id}`)?.scrollIntoView?.({ block: "center" });
                }}
                data-testid="customer-job"
              >
                <span>{j.name}</span>
                <span>{carText(j) || translate("no vehicle named")}</span>
                <span>{translate(jobStatus(j.status).label)}</span>
                {(notes.get(j.id)?.length ?? 0) > 0 && <span>{translate("{n} quote(s) saved", { n: notes.get(j.id)!.length })}</span>}
              </button>
            ))}
          </div>
        </DialogFrame>
      )}
      {quote !== null && (
        <JobQuoteDialog
          job={quote.job}
          note={quote.note}
          files={files.get(quote.job.id)}
          onOpenPattern={onOpenPattern}
          onOpenCar={() => openCar(quote.job)}
          onClose={() => setQuote(null)}
        />
      )}
    </section>
  );
}

// ---- the job form ---------------------------------------------------------------------

interface JobFormDialogProps {
  form: JobForm;
  editing: boolean;
  busy: boolean;
  jobs: readonly ProjectRow[];
  onChange(form: JobForm): void;
  onSave(andOpen: boolean): void;
  onClose(): void;
}

function JobFormDialog({ form, editing, busy, jobs, onChange, onSave, onClose }: JobFormDialogProps): ReactElement {
  const rows = useStore(catalogueBrowserStore, (s) => s.rows) ?? [];
  const set = (change: Partial<JobForm>) => onChange({ ...form, ...change });
  const vin = checkVin(form.vin);
  const makes = [...new Set(rows.map((r) => (r.make ?? "").trim()).filter((m) => m !== ""))].sort((a, b) => a.localeCompare(b));
  const models = [...new Set(rows.filter((r) => (r.make ?? "").trim().toLowerCase() === form.vehicleMake.trim().toLowerCase()).map((r) => (r.model ?? "").trim()).filter((m) => m !== ""))];
  const nextYear = new Date().getFullYear() + 1;
  const years = new Set<number>();
  for (const r of rows) {
    if ((r.make ?? "").trim().toLowerCase() !== form.vehicleMake.trim().toLowerCase() || (r.model ?? "").trim().toLowerCase() !== form.vehicleModel.trim().toLowerCase()) continue;
    if (!(r.yearStart > 0)) continue;
    const end = r.yearEnd === null || r.yearEnd > nextYear ? nextYear : r.yearEnd;
    for (let y = r.yearStart; y <= end; y++) years.add(y);
  }
  const customerNames = [...new Set(jobs.map((j) => text(j.customer_name).trim()).filter((n) => n !== ""))];
  const kits = matchingKits(rows, { make: form.vehicleMake, model: form.vehicleModel, year: yearOf(form.vehicleYear) });
  const named = form.name.trim() !== "";
  const openTitle = !named
    ? "Name the job first — the vehicle is opened against it"
    : kits.length === 1
      ? "Save this job and open the kit in a tab"
      : kits.length > 1
        ? "Several kits fit this car — choose which in the catalogue"
        : "No kit in the catalogue matches this car yet";
  const input = (key: keyof JobForm, testId: string, list?: string, placeholder?: string) => (
    <input className="fields__in" value={form[key]} list={list} placeholder={placeholder} onChange={(e) => set({ [key]: e.target.value })} data-testid={testId} />
  );
  return (
    <DialogFrame
      onClose={onClose}
      title={translate(editing ? "Edit this job" : "New job")}
      closeGlyph="×"
      size="narrow"
      closeOnOutside
      overlayTestId="job-form"
      boxProps={{ "aria-label": translate(editing ? "Edit this job" : "New job") }}
    >
      <div
        className="dlg__body"
        onKeyDown={(e) => {
          // Enter in a field saves the job, as the primary button does.
          if (e.key !== "Enter" || e.nativeEvent.isComposing || !(e.target instanceof HTMLInputElement) || busy || !named) return;
          e.preventDefault();
          onSave(false);
        }}
      >
        <label className="fields__row">
          <span className="fields__label">{translate("Name")}</span>
          {input("name", "job-name", undefined, translate("Golf 7 — Anna"))}
        </label>
        <label className="fields__row">
          <span className="fields__label">{translate("Customer")}</span>
          {input("customerName", "job-customer-name", "jobs-customers")}
        </label>
        <label className="fields__row">
          <span className="fields__label">{translate("Phone")}</span>
          {input("customerPhone", "job-phone")}
        </label>
        <label className="fields__row">
          <span className="fields__label">{translate("E-mail")}</span>
          {input("customerEmail", "job-email")}
        </label>
        <label className="fields__row">
          <span className="fields__label">{translate("Vehicle")}</span>
          {input("vehicleMake", "job-make", "jobs-makes")}
        </label>
        <label className="fields__row">
          <span className="fields__label">{translate("Model")}</span>
          {input("vehicleModel", "job-model", "jobs-models")}
          {input("vehicleYear", "job-year", "jobs-years", translate("Year"))}
        </label>
        <label className="fields__row">
          <span className="fields__label">VIN</span>
          {input("vin", "job-vin")}
        </label>
        {vin !== null && (
          <p className="fields__note" data-testid="job-vin-remark">
            {translate(vin.text, vin.n === undefined ? undefined : { n: vin.n })}
          </p>
        )}
        <label className="fields__row">
          <span className="fields__label">{translate("Plate")}</span>
          {input("plate", "job-plate")}
        </label>
        <datalist id="jobs-customers">{customerNames.map((n) => <option key={n} value={n} />)}</datalist>
        <datalist id="jobs-makes">{makes.map((n) => <option key={n} value={n} />)}</datalist>
        <datalist id="jobs-models">{models.map((n) => <option key={n} value={n} />)}</datalist>
        <datalist id="jobs-years">{[...years].sort((a, b) => b - a).map((n) => <option key={n} value={String(n)} />)}</datalist>
      </div>
      <div className="dlg__foot">
        <button type="button" className="btn" disabled={busy || kits.length === 0 || !named} title={translate(openTitle)} onClick={() => onSave(true)} data-testid="job-open-kit">
          {kits.length > 1 ? translate("Choose the kit ({n})", { n: kits.length }) : translate("Open vehicle")}
        </button>
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {translate("Cancel")}
        </button>
        <button type="button" className="btn btn--primary" disabled={busy || !named} onClick={() => onSave(false)} data-testid="job-save">
          {translate(editing ? "Save" : "Create")}
        </button>
      </div>
    </DialogFrame>
  );
}

// ---- the quote dialog of a job ------------------------------------------------------------

interface JobQuoteDialogProps {
  job: ProjectRow;
  note: JobNote;
  files: JobFile[] | "reading" | undefined;
  onOpenPattern(id: string): void;
  onOpenCar(): void;
  onClose(): void;
}

function JobQuoteDialog({ job, note, files, onOpenPattern, onOpenCar, onClose }: JobQuoteDialogProps): ReactElement {
  const sheet = keptSheet(note.quote);
  let built: QuoteSheet | null = null;
  try {
    built = sheet === null ? null : buildQuoteSheet(sheet);
  } catch {
    built = null;
  }
  const parsed = sheet === null ? parseQuoteText(note.body) : null;
  const counts = sheet !== null ? sheetLineCounts(sheet) : null;
  const unpriced = counts !== null && counts.lines > 0 && counts.priced === 0;
  const printable = counts !== null && counts.priced > 0;
  const newest = Array.isArray(files) ? (files[0] ?? null) : null;
  const namesCar = carText(job) !== "";
  const print = async () => {
    if (sheet === null) return;
    const client = serviceClient();
    let logo: Blob | null = null;
    try {
      logo = (await client?.files.logo()) ?? null;
    } catch {
      logo = null;
    }
    try {
      await QuoteSheetView({
        ...sheet,
        logo,
        onProblem: (s) => reportFailure(new Error(s), "Printing this proposal"),
        onWarn: (s) => notify(s, "warn"),
      });
    } catch (thrown) {
      reportFailure(thrown, "Printing this proposal");
    }
  };
  const addMore = () => {
    if (newest !== null) {
      onOpenPattern(newest.pattern_id);
      onClose();
    } else if (namesCar) {
      notify("No drawing was saved with this quote, so nothing is ticked — price the parts again and save.", "warn");
      onOpenCar();
    }
  };
  return (
    <DialogFrame
      onClose={onClose}
      title={
        <>
          {translate("Quote")} · {when(note.created_at)}
        </>
      }
      closeGlyph="×"
      closeOnOutside
      overlayTestId="job-quote-dialog"
      boxProps={{ "aria-label": translate("Quote") }}
    >
      <div className="dlg__body">
        {sheet !== null &&
          sheet.sections.map((s, i) => (
            <div key={i} className="jobs__quote-section">
              <strong>{s.name}</strong>
              {s.lines.map((l, k) => (
                <div key={k} className="jobs__quote-line" data-testid="job-quote-saved-line">
                  {l.paths.length > 0 && pictureViewBox(l.box) !== null && (
                    <svg className="jobs__quote-picture" viewBox={pictureViewBox(l.box)!} aria-hidden="true">
                      {l.paths.map((d, n) => (
                        <path key={n} d={d} />
                      ))}
                    </svg>
                  )}
                  <span>{l.name}</span>
                  <span>{typeof l.price === "number" ? formatMoney(l.price, sheet.currency ?? "RUB") : translate("no price")}</span>
                </div>
              ))}
            </div>
          ))}
        {built !== null && built.sections.length > 0 && (
          <div className="jobs__quote-section" data-testid="job-quote-settlement">
            {!built.settlement.plain && (
              <div className="jobs__quote-line">
                <span>{built.words.subtotal}</span>
                <span>{formatMoney(built.settlement.subtotal, built.currency)}</span>
              </div>
            )}
            {built.settlement.discount !== null && (
              <div className="jobs__quote-line">
                <span>{built.words.discount}</span>
                <span>−{formatMoney(built.settlement.discount.amount, built.currency)}</span>
              </div>
            )}
            {built.settlement.tax !== null && (
              <div className="jobs__quote-line">
                <span>{`${built.settlement.tax.name} ${built.settlement.tax.rate}%`}</span>
                <span>{formatMoney(built.settlement.tax.amount, built.currency)}</span>
              </div>
            )}
            {built.settlement.fee !== null && (
              <div className="jobs__quote-line">
                <span>{`${built.settlement.fee.name} ${built.settlement.fee.rate}%`}</span>
                <span>{formatMoney(built.settlement.fee.amount, built.currency)}</span>
              </div>
            )}
            <div className="jobs__quote-line">
              <strong>{built.words.total}</strong>
              <strong>{formatMoney(built.settlement.total, built.currency)}</strong>
            </div>
          </div>
        )}
        {sheet !== null && sheet.comment && <p>{sheet.comment}</p>}
        {unpriced && (
          <p className="fields__note" data-testid="job-quote-unpriced">
            {translate(unpricedQuoteText)}
          </p>
        )}
        {sheet === null && parsed !== null && (
          <>
            <p className="fields__note" data-testid="job-quote-old">
              {translate(oldQuoteText)}
            </p>
            {parsed.summary !== null && <p>{parsed.summary}</p>}
            {parsed.sections.map((s, i) => (
              <div key={i} className="jobs__quote-section">
                <strong>{s.name}</strong>
                {s.lines.map((l, k) => (
                  <div key={k} className="jobs__quote-line" data-testid="job-quote-line">
                    <span>{l.name}</span>
                    <span>{l.area}</span>
                    <span>{l.price}</span>
                  </div>
                ))}
              </div>
            ))}
            {parsed.totals.map((t, i) => (
              <div key={i} className="jobs__quote-line">
                <span>{t.label}</span>
                <span>{t.value}</span>
              </div>
            ))}
            {parsed.note !== null && <p>{parsed.note}</p>}
          </>
        )}
        {sheet === null && parsed === null && <pre className="jobs__quote-plain">{note.body}</pre>}
      </div>
      <div className="dlg__foot">
        <button
          type="button"
          className="btn"
          disabled={newest === null && !namesCar}
          title={
            newest !== null
              ? translate("Opens the drawing this quote was priced from — the parts it names are already ticked")
              : namesCar
                ? undefined
                : translate("This job names no car and has no saved drawing, so there is nothing to open.")
          }
          onClick={addMore}
          data-testid="job-quote-more"
        >
          {translate("Add more parts")}
        </button>
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {translate("Close")}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!printable}
          title={translate(printable ? "The same A4 proposal the editor prints, from the quote as it was saved" : unpriced ? unpricedQuoteText : noPaperText)}
          onClick={() => void print()}
          data-testid="job-quote-print"
        >
          {translate("Print proposal")}
        </button>
      </div>
    </DialogFrame>
  );
}
