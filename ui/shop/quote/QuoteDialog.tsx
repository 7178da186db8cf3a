// File → Quote: the drawing's quote lines priced with the shop's rates from the
// service — film by each part's own width × height, labour by hours at a
// master's or the shop's rate, the multipliers and fixed prices — with other
// work, the terms and what the customer pays. The quote's working state lives
// in the drawing's job record; the shop's rates and films live on the service.
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from "react";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import type { CostingKey } from "../../editor/quote/jobRecord";
import { DialogFrame } from "../../foundation/DialogFrame";
import { toZeftError } from "../../foundation/errors";
import { notify, reportFailure } from "../../foundation/notices";
import { currentLanguage, translate } from "../../foundation/translate";
import { areaUnitLabel, currentUnits, formatArea, subscribeUnits } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient, type ServiceClient } from "../../service/client";
import { currentJobStore } from "../../service/documents/currentJob";
import type { JobNote, NoteInput } from "../../service/records";
import { enqueueOutbox, keyedNote } from "../../cutting/records/outbox";
import { perAreaText, perSqftOf } from "../settings/values";
import { LeaveField } from "./fields";
import { formatMoney } from "./money";
import type { QuoteTab, SaveAnswer } from "./PackagesDialog";
import { sqInPerSqft } from "./pricing";
import { marginNote, QuoteLineCard, setLineCosting } from "./QuoteLineCard";
import { groupLines, jobTotals, percentText, priceLine, quoteCurrency, quoteRatesOf, settleJob, termsOf, typedAmount, type PricedLine } from "./quoteModel";
import { couldNotRead, readFailure, readQuoteData, type QuoteReads } from "./quoteReads";
import { readQuoteView, writeQuoteView, type ThumbScale } from "./quoteView";
import { quoteSheetWords } from "./sheet";
import { quoteNoteBody, quoteSheetInput } from "./quoteNote";
import { QuoteSheetView } from "./QuoteSheetView";

const t = translate;

export const noServiceText =
  "No ZEFT service is configured, so there are no rates to price from. A shop's film prices and its hourly rate live on the server because the manager quotes on one machine and the master cuts on another.";
export const noLinesText = "Nothing to price - open a pattern first.";
export const emptyPageWarning =
  "Nothing on this quote has a price yet, so the proposal would be an empty page. Choose a film on the lines, or type a price.";
export const savedAskedWarning = "The quote is saved. The drawing has not been saved yet - press Save to keep it on the job.";
export const savedRefusedWarning = "The quote is saved, but the drawing was not - so parts cannot be added to it later.";
export const offlineUpdateText = "No connection - adding to the earlier quote needs one. Nothing was changed.";
export const offlineUpdateWarning = "No connection - the earlier quote is unchanged.";
export const offlineQueuedText = "No connection - this is queued and will be sent.";
export const offlineQueuedWarning = "No connection - the quote is queued.";
/** How many of a job's newest notes are looked through for earlier quotes. */
export const earlierNotesRead = 50;

/** A note's date as a short date of the interface language. */
export function shortDate(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return date.toLocaleDateString(currentLanguage() === "ru" ? "ru-RU" : "en-US", { day: "2-digit", month: "2-digit", year: "numeric" });
}

export interface QuoteDialogProps {
  engine: EditorEngine | null;
  tab: QuoteTab | null;
  /** A warning to show at the top (English; the Packages dialog's after "Apply to job"). */
  warning?: string | null;
  onClose(): void;
  /** Save as File → Save does it; with ask false it never opens Save As and answers "asked" where it would have. */
  save(ask: boolean): Promise<SaveAnswer>;
  /** The service client; the process-wide one by default. */
  client?: ServiceClient | null;
}

function useUnits() {
  return useSyncExternalStore(subscribeUnits, currentUnits);
}

export function QuoteDialog(props: QuoteDialogProps) {
  useLanguage();
  const client = props.client !== undefined ? props.client : serviceClient();
  const { engine } = props;
  const lines = engine ? engine.quoteLines() : [];

  const close = (comment: string | null) => {
    if (engine && comment !== null) engine.setQuoteComment(comment);
    props.onClose();
  };

  let body: ReactNode = null;
  if (client === null) body = <p className="fields__note qd__none">{t(noServiceText)}</p>;
  else if (!engine || lines.length === 0) body = <p className="fields__note qd__none">{t(noLinesText)}</p>;

  if (body !== null || !engine || client === null) {
    return (
      <QuoteFrame onClose={() => close(null)} foot={<CloseButton onClose={() => close(null)} />}>
        {body}
      </QuoteFrame>
    );
  }
  return <PricedQuote {...props} engine={engine} client={client} close={close} />;
}

function CloseButton({ onClose }: { onClose(): void }) {
  return (
    <button type="button" className="btn" onClick={onClose}>
      {t("Close")}
    </button>
  );
}

function QuoteFrame({ onClose, foot, children }: { onClose(): void; foot: ReactNode; children: ReactNode }) {
  return (
    <DialogFrame onClose={onClose} title={t("Quote")} titleId="qd-title" closeGlyph="×" size="wide" className="qd" boxProps={{ "aria-labelledby": "qd-title" }}>
      <div className="dlg__body qd__body">{children}</div>
      <div className="dlg__foot qd__foot">{foot}</div>
    </DialogFrame>
  );
}

interface PricedQuoteProps extends QuoteDialogProps {
  engine: EditorEngine;
  client: ServiceClient;
  close(comment: string | null): void;
}

function PricedQuote({ engine, client, tab, warning, close, save }: PricedQuoteProps) {
  const units = useUnits();
  const [, setRevision] = useState(0);
  const changed = () => setRevision((r) => r + 1);
  const [reads, setReads] = useState<QuoteReads | null>(null);
  const [selectedAtOpen] = useState<string[]>(() => engine.selectedIds());
  const [onlySelected, setOnlySelected] = useState(true);
  const [thumb, setThumb] = useState<ThumbScale>(() => readQuoteView().thumb);
  const [showFilms, setShowFilms] = useState(false);
  const [newFilm, setNewFilm] = useState({ name: "", cost: "" });
  const [markupDraft, setMarkupDraft] = useState<string | null>(null);
  const [comment, setComment] = useState(() => engine.jobRecord().comment ?? "");

  useEffect(() => {
    let live = true;
    void readQuoteData(client.files).then((answer) => {
      if (live) setReads(answer);
    });
    return () => {
      live = false;
    };
  }, [client]);

  const rates = reads?.rates ?? null;
  const films = reads?.films ?? [];
  const job = engine.jobRecord();
  const mode = job.mode;
  const currency = quoteCurrency(rates);
  const quoteRates = useMemo(() => quoteRatesOf(rates, reads?.levels ?? [], reads?.workers ?? [], mode), [rates, reads, mode]);
  const words = quoteSheetWords(reads?.letterhead?.language ?? currentLanguage());
  const money = (amount: number | null) => formatMoney(amount, currency);

  const allLines = engine.quoteLines();
  const selectedSet = new Set(selectedAtOpen);
  const filtering = selectedAtOpen.length > 0 && onlySelected;
  const shownLines = filtering ? allLines.filter((l) => l.memberIds.some((id) => selectedSet.has(id))) : allLines;
  const hiddenParts = allLines.filter((l) => !shownLines.includes(l)).reduce((n, l) => n + l.count, 0);
  const priced: PricedLine[] = shownLines.map((line) => {
    const price = priceLine(line, films, quoteRates, engine.unitsPerInch);
    const film = films.find((f) => f.id === line.material) ?? films.find((f) => f.name === line.material) ?? null;
    return { line, price, film };
  });
  const groups = groupLines(priced, engine.packages());
  const totals = jobTotals(priced, job.extras);
  const terms = termsOf(job);
  const settlement = settleJob(totals, terms);
  const notQuoted = engine.partRows().filter((r) => !r.inQuote).length;
  const letterhead = reads?.letterhead ?? null;
  const noLetterhead = reads !== null && (letterhead === null || ((letterhead.legalName ?? "").trim() === "" && letterhead.name.trim() === ""));

  const setAll = (lines: readonly PricedLine[], key: CostingKey, value: unknown) => {
    for (const { line } of lines) setLineCosting(engine, line, key, value);
    changed();
  };

  // ---- the shop's multiplier ----
  const shopMarkup = rates?.materialMarkup ?? null;
  const leaveMarkup = async () => {
    if (markupDraft === null) return;
    const typed = markupDraft.trim();
    setMarkupDraft(null);
    const value = typed === "" ? null : typedAmount(typed);
    if (typed !== "" && (value === null || value <= 0)) return; // refused: the field shows the stored value again
    if (value === shopMarkup) return;
    try {
      const answer = await client.files.setRates({ materialMarkup: value });
      setReads((r) => (r === null ? r : { ...r, rates: answer }));
    } catch (thrown) {
      reportFailure(thrown, "Saving the material markup");
    }
  };

  // ---- films ----
  const areaUnit = areaUnitLabel("large", units);
  const newCost = typedAmount(newFilm.cost);
  const canAddFilm = newFilm.name.trim() !== "" && newCost !== null && newCost >= 0;
  const addFilm = async () => {
    if (!canAddFilm || newCost === null) return;
    try {
      await client.files.addMaterial({ name: newFilm.name.trim(), costPerSqft: perSqftOf(newCost, units), currency });
      setNewFilm({ name: "", cost: "" });
      const list = await client.files.listMaterials();
      setReads((r) => (r === null ? r : { ...r, films: list }));
    } catch (thrown) {
      reportFailure(thrown, "Adding this film");
    }
  };

  const ratesLine =
    reads === null ? (
      <span>{t("Loading…")}</span>
    ) : (
      <span>
        {rates?.labourRate != null ? t("{m} an hour", { m: money(rates.labourRate) }) : t("no hourly rate")}
        {rates?.labourCost != null ? t(" · {m} in wages", { m: money(rates.labourCost) }) : ""}
        {" · "}
        {t("Film is the part's own width × height")}
        {" · "}
        {t("Set on Home → Settings")}
      </span>
    );

  // ---- the job the quote is filed under, and its earlier quotes ----
  const [jobId, setJobId] = useState<string>(() => currentJobStore.getState().job?.id ?? tab?.projectId ?? "");
  const [earlier, setEarlier] = useState<JobNote[]>([]);
  const [notesFailure, setNotesFailure] = useState<string | null>(null);
  const [addTo, setAddTo] = useState("");
  const [footText, setFootText] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [queued, setQueued] = useState(false);

  useEffect(() => {
    setEarlier([]);
    setAddTo("");
    setNotesFailure(null);
    if (jobId === "") return;
    let live = true;
    client.jobs.searchNotes({ projectId: jobId, limit: earlierNotesRead }).then(
      (notes) => {
        if (live) setEarlier(notes.filter((n) => typeof n.cost_amount === "number" && Number.isFinite(n.cost_amount)));
      },
      (thrown: unknown) => {
        if (live) setNotesFailure(readFailure("the job's earlier quotes", thrown));
      },
    );
    return () => {
      live = false;
    };
  }, [client, jobId]);

  const jobChoices = [...(reads?.jobs ?? [])].map((j) => ({ id: j.id, name: j.name }));
  const defaultJob = currentJobStore.getState().job ?? (tab?.projectId ? { id: tab.projectId, name: tab.projectName ?? tab.projectId } : null);
  if (defaultJob && !jobChoices.some((j) => j.id === defaultJob.id)) jobChoices.unshift(defaultJob);
  const chosenJob = (reads?.jobs ?? []).find((j) => j.id === jobId) ?? null;

  const sheetInput = () =>
    quoteSheetInput({
      jobId: jobId === "" ? null : jobId,
      job: chosenJob,
      letterhead,
      today: new Date(),
      currency,
      terms,
      comment,
      groups,
      extras: job.extras,
    });

  const print = async () => {
    const anyPrice = priced.some((p) => p.price.price !== null) || job.extras.some((e) => e.price !== null);
    if (!anyPrice) {
      notify(emptyPageWarning, "warn");
      return;
    }
    const result = await QuoteSheetView({
      ...sheetInput(),
      logo: reads?.logo ?? null,
      thumb,
      onProblem: (sentence) => reportFailure(sentence, "Printing this proposal"),
      onWarn: (sentence) => notify(sentence, "warn"),
    });
    setFootText(
      result.omitted > 0
        ? t("Printed — {n} line(s); {u} unpriced part(s) left off.", { n: result.lines, u: result.omitted })
        : t("Printed — {n} line(s).", { n: result.lines }),
    );
  };

  const saveToJob = async () => {
    setSaving(true);
    setFootText(null);
    engine.setQuoteComment(comment);
    const quote = JSON.parse(JSON.stringify(sheetInput())) as unknown;
    const body = quoteNoteBody({ language: letterhead?.language ?? currentLanguage(), title: tab?.title ?? null, groups, extras: job.extras, totals, settlement, currency, comment });
    const costAmount = settlement.total > 0 ? settlement.total : null;
    // The key lets a resend from the outbox find this note when its reply is lost.
    const keyed = keyedNote({ body, projectId: jobId === "" ? null : jobId, costAmount, quote });
    const note: NoteInput = keyed.input;
    let drawing: SaveAnswer = "saved";
    if (jobId !== "") {
      const clean = tab !== null && tab.serverPatternId !== null && !tab.dirty && !engine.isDirty();
      if (!clean) {
        try {
          drawing = await save(false);
        } catch {
          drawing = "refused";
        }
      }
    }
    try {
      if (addTo !== "") {
        await client.jobs.updateNote(addTo, { body, costAmount, quote });
        notify("Quote updated - the earlier one is replaced.");
      } else {
        await client.jobs.addNote(note);
        notify("Quote saved to Job/Cost Notes.");
      }
      if (drawing === "asked") notify(savedAskedWarning, "warn");
      else if (drawing === "refused") notify(savedRefusedWarning, "warn");
      close(comment);
    } catch (thrown) {
      if (toZeftError(thrown).isQueueable) {
        if (addTo !== "") {
          setFootText(t(offlineUpdateText));
          notify(offlineUpdateWarning, "warn");
        } else {
          enqueueOutbox({ kind: "addNote", ...keyed });
          setQueued(true);
          setFootText(t(offlineQueuedText));
          notify(offlineQueuedWarning, "warn");
        }
      } else {
        reportFailure(thrown, "Saving this quote");
      }
    } finally {
      setSaving(false);
    }
  };

  const foot = (
    <>
      <label className="qd__field">
        <span>{t("For")}</span>
        <select className="fields__in" aria-label={t("For")} value={jobId} onChange={(e) => setJobId(e.target.value)}>
          <option value="">{t("no job — the quote is saved on its own")}</option>
          {jobChoices.map((j) => (
            <option key={j.id} value={j.id}>
              {j.name}
            </option>
          ))}
        </select>
      </label>
      {earlier.length > 0 && (
        <select className="fields__in" aria-label={t("Earlier quotes")} value={addTo} onChange={(e) => setAddTo(e.target.value)}>
          <option value="">{t("start a new quote")}</option>
          {earlier.map((n) => (
            <option key={n.id} value={n.id}>
              {t("add to the quote of {when}", { when: shortDate(n.created_at) })}
            </option>
          ))}
        </select>
      )}
      {footText !== null && (
        <span className="qd__footNote" data-part="foot-note">
          {footText}
        </span>
      )}
      <span className="dlg__spacer" />
      <CloseButton onClose={() => close(comment)} />
      <button type="button" className="btn" onClick={() => void print()}>
        {t("Print proposal")}
      </button>
      <button type="button" className="btn btn--primary" disabled={saving || queued || shownLines.length === 0} onClick={() => void saveToJob()}>
        {t("Save to Job/Cost Notes")}
      </button>
    </>
  );

  const failures = couldNotRead([...(reads?.failures ?? []), ...(notesFailure === null ? [] : [notesFailure])]);
  const otherRows = job.extras;

  return (
    <QuoteFrame onClose={() => close(comment)} foot={foot}>
      {warning && <p className="qd__warn" data-warning="opening">{t(warning)}</p>}
      {failures !== null && (
        <p className="qd__warn" data-warning="reads">
          {failures}
        </p>
      )}

      <div className="qd__rates" data-state={reads === null ? "loading" : "ready"}>
        {ratesLine}
        <button type="button" className="btn btn--small" onClick={() => setShowFilms((s) => !s)} aria-expanded={showFilms}>
          {showFilms ? t("Hide film prices") : t("Film prices")}
        </button>
      </div>

      {showFilms && (
        <div className="qd__films" data-part="films">
          {films.length === 0 ? (
            <p className="fields__note">{t("No film priced yet. Type what you pay for a roll and nothing here has to guess.")}</p>
          ) : (
            <table className="qd__filmTable">
              <thead>
                <tr>
                  <th>{t("Film")}</th>
                  <th>{t("Cost per {unit}", { unit: areaUnit })}</th>
                </tr>
              </thead>
              <tbody>
                {films.map((f) => (
                  <tr key={f.id} data-film={f.id}>
                    <td>{f.name}</td>
                    <td>{formatMoney(Number(perAreaText(f.cost_per_sqft, units)), f.currency ?? currency)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <p className="fields__note">
            {t(
              "The hourly rate is the norm hour the customer pays; wages are what that hour costs the shop, and only they count in the cost. Film is charged by each part's own width × height, since that is what comes off the roll — cutouts included.",
            )}
          </p>
          <div className="qd__addFilm">
            <input
              type="text"
              className="fields__in"
              aria-label={t("film name")}
              placeholder={t("film name")}
              value={newFilm.name}
              onChange={(e) => setNewFilm({ ...newFilm, name: e.target.value })}
            />
            <input
              type="text"
              className="fields__in"
              inputMode="decimal"
              aria-label={t("Cost per {unit}", { unit: areaUnit })}
              placeholder={t("Cost per {unit}", { unit: areaUnit })}
              value={newFilm.cost}
              onChange={(e) => setNewFilm({ ...newFilm, cost: e.target.value })}
            />
            <button type="button" className="btn btn--small" disabled={!canAddFilm} onClick={() => void addFilm()}>
              {t("Add film")}
            </button>
          </div>
        </div>
      )}

      <div className="qd__bar" data-part="markup">
        <label className="qd__field">
          <span>{t("Material at ×")}</span>
          <input
            type="text"
            className="fields__in qd__num"
            inputMode="decimal"
            aria-label={t("Material at ×")}
            value={markupDraft ?? (shopMarkup === null ? "" : String(shopMarkup))}
            onChange={(e) => setMarkupDraft(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
          e.stopPropagation();
          e.currentTarget.blur();
        }
            }}
            onBlur={() => void leaveMarkup()}
          />
        </label>
        <span className="qd__note" data-note="markup">
          {marginNote(shopMarkup) ?? t("this is the shop's own and is typed once")}
        </span>
      </div>

      <div className="qd__bar" data-part="mode">
        <button type="button" className="fields__toggle" aria-pressed={mode === "labour"} onClick={() => (engine.setJobMode("labour"), changed())}>
          {t("With labour")}
        </button>
        <button type="button" className="fields__toggle" aria-pressed={mode === "precut"} onClick={() => (engine.setJobMode("precut"), changed())}>
          {t("Just pre-cuts")}
        </button>
        {mode === "labour" && (
          <select className="fields__in qd__forAll" aria-label={t("Master for all…")} value="" onChange={(e) => setAll(priced, "worker", e.target.value === "\u0000own" ? null : e.target.value)}>
            <option value="">{t("Master for all…")}</option>
            <option value={"\u0000own"}>{t("shop’s own")}</option>
            {(reads?.workers ?? []).map((w) => (
              <option key={w.id} value={w.name}>
                {w.name}
              </option>
            ))}
          </select>
        )}
        <FilmForAll label={t("Film for all…")} films={films} onPick={(value) => setAll(priced, "material", value)} />
        {shopMarkup !== null && (
          <LeaveField
            className="qd__num qd__forAll"
            label={t("× for all")}
            placeholder={t("× for all")}
            inputMode="decimal"
            value=""
            onLeave={(text) => setAll(priced, "markup", typedAmount(text))}
          />
        )}
      </div>
      {mode === "precut" && <p className="fields__note">{t("Hours are kept and not charged — price by the multiplier or a fixed price.")}</p>}

      <div className="qd__bar" data-part="view">
        {selectedAtOpen.length > 0 && (
          <label className="qd__check">
            <input type="checkbox" checked={onlySelected} onChange={(e) => setOnlySelected(e.target.checked)} />
            {t("Only the parts I selected")}
          </label>
        )}
        {filtering && hiddenParts > 0 && <span className="qd__note">{t("{n} more part(s) in this drawing, and this quote does not count them", { n: hiddenParts })}</span>}
        <span className="dlg__spacer" />
        <span className="qd__note">{t("Part pictures")}</span>
        {([1, 2, 3, 4] as const).map((k) => (
          <button
            key={k}
            type="button"
            className="fields__toggle"
            aria-pressed={thumb === k}
            onClick={() => {
              setThumb(k);
              writeQuoteView({ thumb: k });
            }}
          >
            {`×${k}`}
          </button>
        ))}
      </div>

      {groups.map((group) => (
        <section key={group.pkg ?? "\u0000none"} className="qd__group" data-package={group.pkg ?? ""}>
          <header className="qd__groupHead">
            <span className="qd__groupName">{group.pkg ?? t("Not in a package")}</span>
            <span className="qd__note">
              {t("{n} line(s), {a} of part, {f} of film", {
                n: group.lines.length,
                a: formatArea(group.areaSqIn, "large"),
                f: formatArea(group.filmSqft * sqInPerSqft, "large"),
              })}
            </span>
            <span className="dlg__spacer" />
            {groups.length > 1 && <FilmForAll label={t("Film for all…")} films={films} onPick={(value) => setAll(group.lines, "material", value)} />}
            <span className="qd__groupPrice" data-value="group-price">
              {money(group.price)}
            </span>
          </header>
          <ul className="qd__lines">
            {group.lines.map((p) => (
              <QuoteLineCard
                key={p.line.id}
                engine={engine}
                priced={p}
                films={films}
                workers={reads?.workers ?? []}
                levels={reads?.levels ?? []}
                mode={mode}
                shopMarkup={shopMarkup}
                currency={currency}
                thumb={thumb}
                changed={changed}
              />
            ))}
          </ul>
        </section>
      ))}

      <section className="qd__other" data-part="other-work">
        <h3 className="qd__h">{t("Other work")}</h3>
        {otherRows.map((row) => (
          <div key={row.id} className="qd__otherRow" data-other={row.id}>
            <LeaveField
              label={t("Other work")}
              value={row.name}
              placeholder={t("What the work is — mesh, coating, leather")}
              onLeave={(text) => {
                engine.setOtherWork(row.id, { name: text });
                changed();
              }}
            />
            <LeaveField
              className="qd__num"
              label={t("Price")}
              inputMode="decimal"
              value={row.price === null ? "" : String(row.price)}
              onLeave={(text) => {
                engine.setOtherWork(row.id, { price: typedAmount(text) });
                changed();
              }}
            />
            <button
              type="button"
              className="btn btn--small"
              aria-label={t("Remove")}
              title={t("Remove")}
              onClick={() => {
                engine.removeOtherWork(row.id);
                changed();
              }}
            >
              ×
            </button>
          </div>
        ))}
        <button
          type="button"
          className="btn btn--small"
          onClick={() => {
            engine.addOtherWork();
            changed();
          }}
        >
          {t("Add other work")}
        </button>
      </section>

      <div className="qd__job" data-part="job-line">
        <span>
          {t("{n} line(s) from {p} part(s), {a} of part", { n: totals.lines, p: totals.parts, a: formatArea(totals.areaSqIn, "large") })}
        </span>
        <span className="dlg__spacer" />
        <dl className="qd__money">
          <div>
            <dt>{t("Cost")}</dt>
            <dd data-value="cost">{money(totals.cost)}</dd>
          </div>
          <div>
            <dt>{t("Price")}</dt>
            <dd data-value="price">{money(totals.price)}</dd>
          </div>
          <div>
            <dt>{t("Margin")}</dt>
            <dd data-value="margin">{percentText(totals.margin)}</dd>
          </div>
        </dl>
      </div>

      <div className="qd__terms" data-part="terms">
        <label className="qd__field">
          <span>{t("Discount")}</span>
          <LeaveField
            className="qd__num"
            label={t("Discount")}
            inputMode="decimal"
            value={terms.discountValue === null ? "" : String(terms.discountValue)}
            onLeave={(text) => {
              engine.setQuoteTerms({ discountValue: typedAmount(text), discountKind: terms.discountKind ?? "percent" });
              changed();
            }}
          />
          <select
            className="fields__in qd__kind"
            aria-label={t("Discount kind")}
            value={terms.discountKind ?? "percent"}
            onChange={(e) => {
              engine.setQuoteTerms({ discountKind: e.target.value === "amount" ? "amount" : "percent" });
              changed();
            }}
          >
            <option value="percent">%</option>
            <option value="amount">{currency}</option>
          </select>
          {settlement.discount && <span data-value="discount">{`−${money(settlement.discount.amount)}`}</span>}
        </label>
        <RateTerm
          name={rates?.taxLabel?.trim() || words.tax}
          on={terms.taxName !== null}
          rate={terms.taxRate}
          amount={settlement.tax?.amount ?? null}
          money={money}
          onToggle={(on) => {
            engine.setQuoteTerms(on ? { taxName: rates?.taxLabel?.trim() || words.tax, taxRate: terms.taxRate ?? rates?.taxRate ?? null } : { taxName: null });
            changed();
          }}
          onRate={(rate) => {
            engine.setQuoteTerms({ taxRate: rate });
            changed();
          }}
        />
        <RateTerm
          name={words.fee}
          on={terms.feeName !== null}
          rate={terms.feeRate}
          amount={settlement.fee?.amount ?? null}
          money={money}
          onToggle={(on) => {
            engine.setQuoteTerms(on ? { feeName: words.fee, feeRate: terms.feeRate ?? rates?.cardFeeRate ?? null } : { feeName: null });
            changed();
          }}
          onRate={(rate) => {
            engine.setQuoteTerms({ feeRate: rate });
            changed();
          }}
        />
        <div className="qd__pays" data-part="customer-pays">
          <span>{t("Customer pays")}</span>
          <strong data-value="total">{money(settlement.total)}</strong>
        </div>
      </div>

      {totals.unpriced > 0 && (
        <p className="qd__warn" data-warning="unpriced">
          {t("{n} line(s) are not priced and are not in that total — they have no film chosen. A quote that counted them as nothing would look finished when it is not.", {
            n: totals.unpriced,
          })}
        </p>
      )}
      {notQuoted > 0 && (
        <p className="qd__warn" data-warning="not-quoted">
          {t("{n} part(s) of this drawing are not in the quote. File → Packages is where they are ticked in and out.", { n: notQuoted })}
        </p>
      )}
      {noLetterhead && (
        <p className="qd__warn" data-warning="letterhead">
          {t("No letterhead is set, so a printed proposal would carry no business name. Home → Settings → Company.")}
        </p>
      )}

      <label className="qd__comment">
        <span>{t("Comment for the customer")}</span>
        <textarea className="fields__in" aria-label={t("Comment for the customer")} value={comment} onChange={(e) => setComment(e.target.value)} />
      </label>
    </QuoteFrame>
  );
}

function FilmForAll({ label, films, onPick }: { label: string; films: readonly { id: string; name: string }[]; onPick(value: string | null): void }) {
  return (
    <select className="fields__in qd__forAll" aria-label={label} value="" onChange={(e) => onPick(e.target.value === "\u0000none" ? null : e.target.value)}>
      <option value="">{label}</option>
      <option value={"\u0000none"}>{t("none")}</option>
      {films.map((f) => (
        <option key={f.id} value={f.id}>
          {f.name}
        </option>
      ))}
    </select>
  );
}

function RateTerm(props: {
  name: string;
  on: boolean;
  rate: number | null;
  amount: number | null;
  money(amount: number | null): string;
  onToggle(on: boolean): void;
  onRate(rate: number | null): void;
}) {
  return (
    <label className="qd__field">
      <input type="checkbox" checked={props.on} aria-label={props.name} onChange={(e) => props.onToggle(e.target.checked)} />
      <span>{props.name}</span>
      <LeaveField className="qd__num" label={`${props.name}, %`} inputMode="decimal" value={props.rate === null ? "" : String(props.rate)} onLeave={(text) => props.onRate(typedAmount(text))} />
      <span>%</span>
      {props.on && props.amount !== null && <span data-value="rate-amount">{props.money(props.amount)}</span>}
    </label>
  );
}
