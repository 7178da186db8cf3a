// The Account face's cards: the cut record, the job notes, the projects and
// the rolls. Each shows its own sentence without a service, a user or a shop,
// and its own failure; notes, file and pattern names are shown as text only.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { describeFailure } from "../../foundation/errors";
import { notify } from "../../foundation/notices";
import { currentLanguage } from "../../foundation/translate";
import { currentUnits, formatRollLength, formatSqft } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { cutSheetMemory } from "../../cutting/records/memories";
import { layoutSentNotice, printNestLayout } from "../../cutting/print/printLayout";
import { serviceClient } from "../../service/client";
import { loadPatternCatalogue } from "../../service/documents/catalogue";
import type { JobNote, MaterialRoll, ProjectRow } from "../../service/records";
import { ambiguousRowText, homeText, lowRollYd, matchCutToPattern, openPatternFromHome, rowNotInCatalogueText, type DashboardData, type LogRow } from "./dashboard";

const t = homeText;
const dash = "—";

/** How many notes the search shows, and how long it waits after typing. */
export const notesLimit = 25;
export const notesDelayMs = 350;
/** Rows of the cut record card on the Account face, and projects shown. */
export const cutCardRows = 5;
export const projectCardRows = 8;

export const noNotesText = "No job or cost notes recorded yet. One is written from the editor — File → Quote…, then Save to Job/Cost Notes.";

export function shortDate(iso: string | null | undefined): string {
  const at = iso ? new Date(iso) : null;
  if (!at || Number.isNaN(at.getTime())) return dash;
  return new Intl.DateTimeFormat(currentLanguage() === "ru" ? "ru-RU" : "en-GB", { day: "numeric", month: "short", year: "numeric" }).format(at);
}

export function HomeCard(props: { testId: string; title: string; aside?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <section className={`hcard${props.className ? ` ${props.className}` : ""}`} data-testid={props.testId}>
      <header className="hcard__head">
        <h3 className="hcard__title">{props.title}</h3>
        {props.aside !== undefined && props.aside !== null && props.aside !== "" && <span className="hcard__aside">{props.aside}</span>}
      </header>
      {props.children}
    </section>
  );
}

function Sentence({ children, kind }: { children: ReactNode; kind?: "error" | "empty" }) {
  return (
    <p className={kind === "error" ? "hcard__error" : "hcard__empty"} data-kind={kind ?? "empty"}>
      {children}
    </p>
  );
}

/** The card's sentence instead of data without a service, a user or a shop; null when the data may show. */
function missingSentence(data: DashboardData, texts: { none: string; signedOut: string }): string | null {
  if (!data.configured) return texts.none;
  if (!data.signedIn) return texts.signedOut;
  return null;
}

// ---- cut record ----

const cutTexts = {
  none: "Cuts and downloads are logged on the ZEFT service. This build has none configured, so there is nothing to show — not zero activity.",
  signedOut: "Sign in to see this shop's cut and download log.",
  empty: "No cuts or downloads logged yet.",
};

function areaText(row: LogRow): string {
  const area = Number(row.area_sqft);
  return row.area_sqft === null || row.area_sqft === undefined || !Number.isFinite(area) ? dash : formatSqft(area);
}

/** Opens the drawing a log row names, or says why not. */
async function openRowDrawing(row: LogRow): Promise<void> {
  const entries = await loadPatternCatalogue().catch(() => []);
  const match = matchCutToPattern(row, entries);
  if (match.kind === "pattern") await openPatternFromHome(match.entry.id);
  else if (match.kind === "ambiguous") notify(t(ambiguousRowText, { n: match.count }), "warn");
  else notify(t(rowNotInCatalogueText), "warn");
}

async function printHeldSheet(jobId: string): Promise<void> {
  const sheet = cutSheetMemory.recall(jobId);
  if (!sheet) return;
  const result = await printNestLayout({ ...sheet, onWarn: (s) => notify(s, "warn"), onProblem: (s) => notify(s, "warn") });
  if (result?.printed) notify(layoutSentNotice(result), "success");
}

export function CutRecordCard({ data, loading, all = false, onSeeAll }: { data: DashboardData; loading: boolean; all?: boolean; onSeeAll?: () => void }) {
  useLanguage();
  const [opening, setOpening] = useState<string | null>(null);
  const missing = missingSentence(data, cutTexts);
  const rows = all ? data.jobs : data.jobs.slice(0, cutCardRows);
  const total = data.jobs.length;
  const aside = missing ? "" : loading ? t("loading…") : rows.length < total ? `${rows.length} / ${total}` : String(total);
  const heldAny = rows.some((r) => r.action !== "download" && cutSheetMemory.recall(r.id) !== null);
  const cutWithoutMap = rows.some((r) => r.action !== "download" && cutSheetMemory.recall(r.id) === null);
  const open = (row: LogRow) => {
    if (opening !== null) return;
    setOpening(row.id);
    void openRowDrawing(row).finally(() => setOpening(null));
  };
  let body: ReactNode;
  if (missing) body = <Sentence>{t(missing)}</Sentence>;
  else if (data.jobsError) body = <Sentence kind="error">{data.jobsError}</Sentence>;
  else if (!loading && rows.length === 0) body = <Sentence>{t(cutTexts.empty)}</Sentence>;
  else
    body = (
      <>
        <table className="hcard__table">
          <thead>
            <tr>
              <th>{t("When")}</th>
              <th>{t("Vehicle")}</th>
              <th>{t("Film")}</th>
              <th>{t("Status")}</th>
              {heldAny && <th />}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr
                key={row.id}
                data-row={row.id}
                className="hcard__row"
                tabIndex={0}
                aria-busy={opening === row.id}
                onClick={() => open(row)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" || e.key === " ") {
                    e.preventDefault();
                    open(row);
                  }
                }}
              >
                <td>{shortDate(row.started_at)}</td>
                <td>
                  {row.pattern_name || row.filename || dash}
                  {row.action === "download" && <span className="badge badge--muted hcard__tag">{t("Download")}</span>}
                </td>
                <td>{areaText(row)}</td>
                <td>{t(row.status)}</td>
                {heldAny && (
                  <td>
                    {row.action !== "download" && cutSheetMemory.recall(row.id) !== null && (
                      <button
                        type="button"
                        className="btn btn--small"
                        onClick={(e) => {
                          e.stopPropagation();
                          void printHeldSheet(row.id);
                        }}
                      >
                        {t("Print layout")}
                      </button>
                    )}
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
        {cutWithoutMap && (
          <p className="hcard__note">
            {t("The exact map of a cut is kept until the program closes. For an older cut, open the drawing and use Cut → Print Layout — it prints the drawing as it is today.")}
          </p>
        )}
        {!all && total > rows.length && onSeeAll && (
          <button type="button" className="btn btn--small hcard__more" onClick={onSeeAll}>
            {t("See all ({n})", { n: total })}
          </button>
        )}
      </>
    );
  return (
    <HomeCard testId="cut-record" title={t("Cut record")} aside={aside}>
      {body}
    </HomeCard>
  );
}

// ---- job notes ----

function attachedTo(note: JobNote, cutJobs: ReadonlyMap<string, LogRow>, projects: ReadonlyMap<string, ProjectRow>): string {
  const project = note.project_id ? projects.get(note.project_id) : undefined;
  if (note.cut_job_id) {
    const job = cutJobs.get(note.cut_job_id);
    const name = job ? job.filename || job.pattern_name || "" : "";
    if (job && name !== "") {
      const on = project ? t("Cut job on project “{name}”", { name: project.name }) : t("A logged cut job");
      return `${name} · ${on}`;
    }
    if (project) return project.name;
    return t("a cut job");
  }
  if (project) return project.name;
  if (note.project_id) return t("a project");
  return dash;
}

function firstLine(body: string): string {
  return body.split(/\r?\n/).find((line) => line.trim() !== "")?.trim() ?? "";
}

function NoteRow({ note, label }: { note: JobNote; label: string }) {
  const [whole, setWhole] = useState(false);
  const first = firstLine(note.body ?? "");
  const more = (note.body ?? "").trim() !== first || first.length > 64;
  const amount = note.cost_amount === null || note.cost_amount === undefined ? "" : String(note.cost_amount);
  return (
    <li className="hnote" data-note={note.id}>
      <div className="hnote__head">
        <span className="hnote__on">{label}</span>
        {amount !== "" && <span className="hnote__amount">{amount}</span>}
      </div>
      {whole ? <pre className="hnote__body">{note.body}</pre> : <div className="hnote__line">{first === "" ? t("(empty note)") : first}</div>}
      {more && (
        <button type="button" className="hnote__toggle" onClick={() => setWhole(!whole)}>
          {whole ? t("Hide the rest of this note") : t("Show the whole note")}
        </button>
      )}
    </li>
  );
}

export function JobNotesCard({ data, active }: { data: DashboardData; active: boolean }) {
  useLanguage();
  const usable = data.configured && data.signedIn && data.hasShop && serviceClient() !== null;
  const [term, setTerm] = useState("");
  const [state, setState] = useState<{ searching: boolean; notes: JobNote[]; error: string | null; kind: string | null; searched: string | null }>({
    searching: false,
    notes: [],
    error: null,
    kind: null,
    searched: null,
  });
  const latest = useRef(0);
  const firstShow = useRef(true);
  const termRef = useRef(term);
  termRef.current = term;

  const search = (text: string) => {
    const client = serviceClient();
    if (!client) return;
    const request = ++latest.current;
    const trimmed = text.trim();
    setState((s) => ({ ...s, searching: true }));
    client.jobs.searchNotes({ term: trimmed === "" ? null : trimmed, limit: notesLimit }).then(
      (notes) => {
        if (request !== latest.current) return;
        setState({ searching: false, notes, error: null, kind: null, searched: trimmed });
      },
      (thrown: unknown) => {
        if (request !== latest.current) return;
        const view = describeFailure(thrown, t("The note search"));
        setState({ searching: false, notes: [], error: view.text, kind: view.code === "ZEFT_OFFLINE" ? "offline" : view.denied ? "denied" : null, searched: trimmed });
      },
    );
  };

  // At once on first show, and again on coming back with an empty field.
  useEffect(() => {
    if (!active || !usable) return;
    if (firstShow.current || termRef.current.trim() === "") {
      firstShow.current = false;
      search(termRef.current);
    }
  }, [active, usable]);

  useEffect(() => () => void (latest.current += 1), []);

  // Typing searches 350 ms after the last key; only the latest answer is used.
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const typed = (text: string) => {
    setTerm(text);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      search(text);
    }, notesDelayMs);
  };
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  const cutJobs = new Map(data.jobs.map((j) => [j.id, j]));
  const projects = new Map(data.projects.map((p) => [p.id, p]));
  const full = state.notes.length >= notesLimit;
  const aside = !usable ? "" : state.searching ? t("searching…") : `${t("{n} note(s)", { n: state.notes.length })}${full ? "+" : ""}`;
  const what = state.searched ?? "";
  let body: ReactNode;
  if (!data.configured) body = <Sentence>{t("Job and cost notes are kept on the ZEFT service; this build has none configured.")}</Sentence>;
  else if (!data.signedIn) body = <Sentence>{t("Sign in to search this shop's job and cost notes.")}</Sentence>;
  else if (state.error) body = <Sentence kind="error">{state.error}</Sentence>;
  else if (state.searched === null) body = <Sentence>{t("Loading the shop's notes…")}</Sentence>;
  else if (state.notes.length === 0) body = <Sentence>{what === "" ? t(noNotesText) : t("No note matches “{what}”.", { what })}</Sentence>;
  else
    body = (
      <>
        <ul className="hnotes">
          {state.notes.map((note) => (
            <NoteRow key={note.id} note={note} label={attachedTo(note, cutJobs, projects)} />
          ))}
        </ul>
        <p className="hcard__note">
          {what === "" ? t("The shop's most recent notes.") : t("Notes matching “{what}”.", { what })}
          {full ? ` ${t("Only the {n} newest are shown — narrow the search to see older ones.", { n: notesLimit })}` : ""}{" "}
          {t("Amounts are shown exactly as they were recorded, without a currency.")}
        </p>
      </>
    );
  return (
    <HomeCard testId="job-notes" title={t("Job / cost notes")} aside={aside}>
      <input
        className="hcard__search"
        type="search"
        value={term}
        disabled={!usable}
        placeholder={t("Find in the shop's notes — e.g. F430")}
        data-kind={state.kind ?? undefined}
        onChange={(e) => typed(e.target.value)}
      />
      {body}
    </HomeCard>
  );
}

// ---- projects ----

function vehicleOf(p: ProjectRow): string {
  const text = [p.vehicle_year ?? "", p.vehicle_make ?? "", p.vehicle_model ?? ""].map(String).join(" ").replace(/\s+/g, " ").trim();
  return text === "" ? dash : text;
}

export function ProjectsCard({ data, onOpenJob }: { data: DashboardData; onOpenJob: (projectId: string) => void }) {
  useLanguage();
  const missing = missingSentence(data, { none: "Projects are stored on the ZEFT service; this build has none configured.", signedOut: "Sign in to see this shop's projects." });
  const newest = [...data.projects].sort((a, b) => Date.parse(b.created_at) - Date.parse(a.created_at)).slice(0, projectCardRows);
  let body: ReactNode;
  if (missing) body = <Sentence>{t(missing)}</Sentence>;
  else if (data.projectsError) body = <Sentence kind="error">{data.projectsError}</Sentence>;
  else if (newest.length === 0) body = <Sentence>{t("No projects yet. A job can be booked against one from the Plot dialog and from Job/Cost Notes.")}</Sentence>;
  else
    body = (
      <table className="hcard__table">
        <thead>
          <tr>
            <th>{t("Project")}</th>
            <th>{t("Vehicle")}</th>
            <th>{t("Customer")}</th>
            <th>{t("Started")}</th>
          </tr>
        </thead>
        <tbody>
          {newest.map((p) => (
            <tr key={p.id} data-project={p.id}>
              <td>
                <button type="button" className="hcard__link" onClick={() => onOpenJob(p.id)}>
                  {p.name}
                </button>
              </td>
              <td>{vehicleOf(p)}</td>
              <td>{p.customer_name || dash}</td>
              <td>{shortDate(p.created_at)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    );
  return (
    <HomeCard testId="projects" title={t("Projects")}>
      {body}
    </HomeCard>
  );
}

// ---- rolls ----

/** A roll's remaining length with one decimal: yards, or metres in the metric system. */
export function remainingText(yards: number): string {
  return currentUnits() === "metric" ? `${(yards * 0.9144).toFixed(1)} m` : `${yards.toFixed(1)} yd`;
}

export function RollsCard({ data }: { data: DashboardData }) {
  useLanguage();
  const missing = missingSentence(data, { none: "Film rolls are tracked on the ZEFT service; this build has none configured.", signedOut: "Sign in to see this shop's film rolls." });
  const low = data.rolls.filter((r) => r.is_active && Number(r.length_remaining_yd) <= lowRollYd);
  const aside = missing || data.rollsError || low.length === 0 ? "" : t("{n} low", { n: low.length });
  let body: ReactNode;
  if (missing) body = <Sentence>{t(missing)}</Sentence>;
  else if (data.rollsError) body = <Sentence kind="error">{data.rollsError}</Sentence>;
  else if (data.rolls.length === 0) body = <Sentence>{t("No rolls recorded")}</Sentence>;
  else
    body = (
      <>
        <table className="hcard__table">
          <thead>
            <tr>
              <th>{t("Roll")}</th>
              <th>{t("Film")}</th>
              <th>{t("Width")}</th>
              <th>{t("Remaining")}</th>
            </tr>
          </thead>
          <tbody>
            {data.rolls.map((r: MaterialRoll) => {
              const isLow = r.is_active && Number(r.length_remaining_yd) <= lowRollYd;
              return (
                <tr key={r.id} data-roll={r.id}>
                  <td>
                    {r.name}
                    {!r.is_active && <span className="badge badge--muted hcard__tag">{t("inactive")}</span>}
                  </td>
                  <td>{r.film_type || dash}</td>
                  <td>{`${Number(r.width_in)}"`}</td>
                  <td>
                    {remainingText(Number(r.length_remaining_yd))}
                    {isLow && (
                      <span className="badge hcard__tag hcard__low" title={t("At or under {n} yd", { n: lowRollYd })}>
                        {t("low")}
                      </span>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <p className="hcard__note">
          {t("A roll is flagged low at {at} — a fixed default rather than a per-roll reorder point, because the roll record has no column for one.", { at: formatRollLength(lowRollYd) })}
        </p>
      </>
    );
  return (
    <HomeCard testId="rolls" title={t("Material on hand")} aside={aside}>
      {body}
    </HomeCard>
  );
}
