// Reading what a job holds: the VIN remark, a quote note's body read back into
// its parts, the statuses, and the payloads the job form and the warranty
// dialog send.
import type { CatalogueEntry } from "../../service/documents/catalogue";
import type { ProjectInput, ProjectRow, WarrantyInput } from "../../service/records";

// ---- VIN ----------------------------------------------------------------------------

export const vinLength = 17;
export const vinNoIoqText = "A VIN has no I, O or Q — those are 1 and 0.";
export const vinCharactersText = "A VIN is letters and digits only.";
export const vinLengthText = "{n} of 17 characters — kept as typed.";

/** The remark on a typed VIN, or null; it never stops a save. */
export function checkVin(text: string): { text: string; n?: number } | null {
  const vin = text.replace(/[\s-]/g, "").toUpperCase();
  if (vin === "") return null;
  if (/[IOQ]/.test(vin)) return { text: vinNoIoqText };
  if (!/^[A-HJ-NPR-Z0-9]*$/.test(vin)) return { text: vinCharactersText };
  if (vin.length !== vinLength) return { text: vinLengthText, n: vin.length };
  return null;
}

// ---- a quote note's body ------------------------------------------------------------

export interface QuoteTextLine {
  name: string;
  area: string;
  price: string;
}

export interface QuoteText {
  title: string;
  summary: string | null;
  sections: Array<{ name: string; lines: QuoteTextLine[] }>;
  totals: Array<{ label: string; value: string }>;
  note: string | null;
}

const titleLine = /^(?:Quote|Квота) - (.*)$/;

/** Reads a quote note's body back into its title, sections, totals and note; null when it holds nothing but a title. */
export function parseQuoteText(body: string): QuoteText | null {
  const out: QuoteText = { title: "", summary: null, sections: [], totals: [], note: null };
  let titled = false;
  let current: QuoteText["sections"][number] | null = null;
  const notes: string[] = [];
  for (const raw of body.split("\n")) {
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (line === "") continue;
    if (line.startsWith("\t")) {
      const fields = line.split("\t");
      if (fields.length >= 4) {
        current?.lines.push({ name: fields[1] ?? "", area: fields[2] ?? "", price: fields[fields.length - 1] ?? "" });
        continue;
      }
    }
    const title = titled ? null : titleLine.exec(line);
    if (title) {
      out.title = title[1] ?? "";
      titled = true;
      continue;
    }
    const tab = line.indexOf("\t");
    if (tab > 0) {
      out.totals.push({ label: line.slice(0, tab), value: line.slice(tab + 1) });
      continue;
    }
    const dash = line.lastIndexOf(" - ");
    if (dash >= 0) {
      current = { name: line.slice(0, dash), lines: [] };
      out.sections.push(current);
      continue;
    }
    if (out.summary === null && out.sections.length === 0) out.summary = line;
    else notes.push(line);
  }
  out.sections = out.sections.filter((s) => s.lines.length > 0);
  out.note = notes.length > 0 ? notes.join("\n") : null;
  if (out.summary === null && out.sections.length === 0 && out.totals.length === 0 && out.note === null) return null;
  return out;
}

// ---- statuses -----------------------------------------------------------------------

export type JobStatusValue = "new" | "quoted" | "in_work" | "lost" | "done";

export interface JobStatus {
  value: JobStatusValue;
  label: string;
  hint: string;
}

export const jobStatuses: readonly JobStatus[] = [
  { value: "new", label: "New", hint: "A customer has asked. Nothing quoted yet." },
  { value: "quoted", label: "Quoted", hint: "A price has gone out." },
  { value: "in_work", label: "In work", hint: "The car is here and the job is on." },
  { value: "lost", label: "Lost", hint: "It did not happen. Write why — you will want it later." },
  { value: "done", label: "Done & paid", hint: "Finished and paid for." },
];

export function jobStatus(value: unknown): JobStatus {
  return jobStatuses.find((s) => s.value === value) ?? jobStatuses[0]!;
}

// ---- the job form -------------------------------------------------------------------

export interface JobForm {
  name: string;
  customerName: string;
  customerPhone: string;
  customerEmail: string;
  vehicleMake: string;
  vehicleModel: string;
  vehicleYear: string;
  vin: string;
  plate: string;
}

export const emptyJobForm: Readonly<JobForm> = {
  name: "",
  customerName: "",
  customerPhone: "",
  customerEmail: "",
  vehicleMake: "",
  vehicleModel: "",
  vehicleYear: "",
  vin: "",
  plate: "",
};

const text = (value: unknown): string => (typeof value === "string" ? value : "");

export function formOf(job: ProjectRow): JobForm {
  return {
    name: text(job.name),
    customerName: text(job.customer_name),
    customerPhone: text(job.customer_phone),
    customerEmail: text(job.customer_email),
    vehicleMake: text(job.vehicle_make),
    vehicleModel: text(job.vehicle_model),
    vehicleYear: typeof job.vehicle_year === "number" ? String(job.vehicle_year) : "",
    vin: text(job.vin),
    plate: text(job.plate),
  };
}

/** A typed year as a number, or null when blank or not a whole number. */
export function yearOf(typed: string): number | null {
  const t = typed.trim();
  if (!/^\d+$/.test(t)) return null;
  return Number(t);
}

/** What the form creates or updates a job with. */
export function jobPayload(form: JobForm): ProjectInput {
  return {
    name: form.name,
    customerName: form.customerName,
    customerPhone: form.customerPhone,
    customerEmail: form.customerEmail,
    vehicleMake: form.vehicleMake,
    vehicleModel: form.vehicleModel,
    vehicleYear: yearOf(form.vehicleYear),
    vin: form.vin,
    plate: form.plate,
  };
}

// ---- the car in the catalogue ---------------------------------------------------------

const fold = (value: unknown) => text(value).trim().toLowerCase();

/** The catalogue entries for a job's car: the same make and model, and the year in range when a year above 1900 is named. */
export function matchingKits(rows: readonly CatalogueEntry[], car: { make: unknown; model: unknown; year: unknown }): CatalogueEntry[] {
  const make = fold(car.make);
  const model = fold(car.model);
  if (make === "" || model === "") return [];
  const year = typeof car.year === "number" && car.year > 1900 ? car.year : null;
  return rows.filter(
    (r) => fold(r.make) === make && fold(r.model) === model && (year === null || (r.yearStart <= year && (r.yearEnd === null || year <= r.yearEnd))),
  );
}

/** "<year> <make> <model>", the parts present. */
export function carText(job: Pick<ProjectRow, "vehicle_year" | "vehicle_make" | "vehicle_model">): string {
  return [job.vehicle_year ?? null, job.vehicle_make, job.vehicle_model]
    .map((v) => (v === null || v === undefined ? "" : String(v).trim()))
    .filter((v) => v !== "")
    .join(" ");
}

// ---- customers ----------------------------------------------------------------------

export interface Customer {
  key: string;
  name: string;
  phones: string[];
  emails: string[];
  jobs: ProjectRow[];
}

/** The jobs grouped by customer name, compared trimmed and case-folded; jobs without a customer are left out. */
export function customersOf(jobs: readonly ProjectRow[]): Map<string, Customer> {
  const out = new Map<string, Customer>();
  for (const job of jobs) {
    const name = text(job.customer_name).trim();
    if (name === "") continue;
    const key = name.toLowerCase();
    const customer = out.get(key) ?? { key, name, phones: [], emails: [], jobs: [] };
    customer.jobs.push(job);
    const phone = text(job.customer_phone).trim();
    const email = text(job.customer_email).trim();
    if (phone !== "" && !customer.phones.includes(phone)) customer.phones.push(phone);
    if (email !== "" && !customer.emails.includes(email)) customer.emails.push(email);
    out.set(key, customer);
  }
  return out;
}

// ---- warranty -----------------------------------------------------------------------

export interface WarrantyForm {
  vehicle: string;
  vin: string;
  filmName: string;
  zeftFilm: boolean;
  rollSerial: string;
  rollBatch: string;
  customerName: string;
  customerPhone: string;
  customerEmail: string;
  note: string;
}

const trimmedOrNull = (value: string): string | null => (value.trim() === "" ? null : value.trim());

/** Whether "Record" may be pressed: a car and a film, and for ZEFT film a VIN. */
export function warrantyReady(form: WarrantyForm): boolean {
  return form.vehicle.trim() !== "" && form.filmName.trim() !== "" && (!form.zeftFilm || form.vin.trim() !== "");
}

/**
 * The record sent: the customer only for ZEFT film (nothing about a private
 * person is kept for film ZEFT did not supply), whatever the form holds.
 */
export function warrantyPayload(form: WarrantyForm, job: Pick<ProjectRow, "id" | "plate">): WarrantyInput {
  const ours = form.zeftFilm;
  return {
    projectId: job.id,
    vehicle: form.vehicle.trim(),
    filmName: form.filmName.trim(),
    zeftFilm: ours,
    vin: trimmedOrNull(form.vin)?.toUpperCase() ?? null,
    plate: typeof job.plate === "string" ? trimmedOrNull(job.plate) : null,
    customerName: ours ? trimmedOrNull(form.customerName) : null,
    customerPhone: ours ? trimmedOrNull(form.customerPhone) : null,
    customerEmail: ours ? trimmedOrNull(form.customerEmail) : null,
    rollSerial: trimmedOrNull(form.rollSerial),
    rollBatch: trimmedOrNull(form.rollBatch),
    note: trimmedOrNull(form.note),
  };
}

/** The card's warranty chip: "<film> — roll <serial>, batch <batch>", the parts present. */
export function warrantyChipParts(record: { film_name?: unknown; roll_serial?: unknown; roll_batch?: unknown }): { film: string; serial: string | null; batch: string | null } {
  const serial = text(record.roll_serial).trim();
  const batch = text(record.roll_batch).trim();
  return { film: text(record.film_name), serial: serial === "" ? null : serial, batch: batch === "" ? null : batch };
}
