// File → Packages: the parts of the open drawing grouped the way the shop
// sells them, and ticked in and out of the quote. Everything it changes lives
// in the drawing (the engine's part records), so it is saved with the pattern.
import { useState, type MouseEvent } from "react";
import type { PartRow } from "../../editor/quote/partRecords";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { DialogFrame } from "../../foundation/DialogFrame";
import { translate } from "../../foundation/translate";
import { formatArea } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { LeaveField } from "./fields";

const t = translate;

/** What Save answered: written, the Save As dialog asked for instead, or not saved. */
export type SaveAnswer = "saved" | "asked" | "refused";

/** The document tab the quote belongs to, as far as the quote dialogs need it. */
export interface QuoteTab {
  title: string;
  /** The customer job the tab is filed under. */
  projectId: string | null;
  /** That job's name, when the tab knows it. */
  projectName?: string | null;
  /** The tab's pattern on the service, when it has one. */
  serverPatternId: string | null;
  dirty: boolean;
}

export const refusedSaveWarning =
  "The quote is in this window only — the drawing was not saved, so it will not be on the job when you come back.";
export const noJobWarning = "Saved, but this drawing is not on a job — open it from Jobs to keep the quote with the customer.";

export interface PackagesDialogProps {
  engine: EditorEngine | null;
  tab: QuoteTab | null;
  onClose(): void;
  /** Save as the toolbar's Save does it: Save As opens when the tab has no own server copy. */
  save(): Promise<SaveAnswer>;
  /** Opens the Quote dialog, with a warning for its top (already in English, translated there). */
  openQuote(warning: string | null): void;
}

/** The name a part has without a name of its own: its item name, else "Part <n>". */
function defaultName(engine: EditorEngine, row: PartRow, index: number): string {
  if (row.customName === null) return row.name;
  const item = engine.items().find((i) => String(i.id) === row.id);
  const own = item?.name?.trim() ?? "";
  return own !== "" ? own : t("Part {n}", { n: index + 1 });
}

function areaOf(rows: readonly PartRow[]): string {
  return formatArea(
    rows.reduce((a, r) => a + r.areaSqIn, 0),
    "large",
  );
}

export function PackagesDialog({ engine, tab, onClose, save, openQuote }: PackagesDialogProps) {
  useLanguage();
  const [, setRevision] = useState(0);
  const [pkgName, setPkgName] = useState("");
  const [applying, setApplying] = useState(false);
  /** Re-reads the drawing after a change made here. */
  const changed = () => setRevision((r) => r + 1);
  const act = (run: (e: EditorEngine) => unknown) => () => {
    if (!engine) return;
    run(engine);
    changed();
  };

  const rows = engine ? engine.partRows() : [];
  const packages = engine ? engine.packages() : [];
  const selected = engine ? engine.selectedIds() : [];
  const picks = engine ? engine.quotePicks() : 0;
  const name = pkgName.trim();

  const applyToJob = async () => {
    setApplying(true);
    let answer: SaveAnswer;
    try {
      answer = await save();
    } catch {
      answer = "refused";
    } finally {
      setApplying(false);
    }
    if (answer === "asked") return;
    onClose();
    openQuote(answer === "refused" ? refusedSaveWarning : !tab?.projectId ? noJobWarning : null);
  };

  const addToPackage = () => {
    if (!engine || selected.length === 0 || name === "") return;
    engine.setPackage(selected, name);
    setPkgName("");
    changed();
  };

  const toggle = (row: PartRow) => act((e) => e.setPartInQuote([row.id], !row.picked))();
  const rowClick = (row: PartRow) => (event: MouseEvent<HTMLElement>) => {
    if ((event.target as HTMLElement).closest("input, button, select, textarea")) return;
    toggle(row);
  };

  const groups: Array<{ pkg: string | null; rows: PartRow[] }> = [
    ...packages.map((pkg) => ({ pkg, rows: rows.filter((r) => r.pkg === pkg) })),
    { pkg: null, rows: rows.filter((r) => r.pkg === null || !packages.includes(r.pkg)) },
  ].filter((g) => g.rows.length > 0);

  const body =
    rows.length === 0 || !engine ? (
      <p className="fields__note">{t("Nothing to sort - open a pattern first.")}</p>
    ) : (
      <>
        <div className="pk__bar" data-part="ticks">
          <span className="pk__state">
            {picks === 0
              ? t("Quoting all {n} part(s) — tick the ones you are selling", { n: rows.length })
              : t("{k} of {n} part(s) in the quote", { k: picks, n: rows.length })}
          </span>
          <span className="dlg__spacer" />
          <button type="button" className="btn btn--small" disabled={selected.length === 0} onClick={act((e) => e.setPartInQuote(selected, true))}>
            {t("Tick selected")}
          </button>
          <button type="button" className="btn btn--small" title={t("Back to quoting the whole kit")} disabled={picks === 0} onClick={act((e) => e.clearQuotePicks())}>
            {t("Clear ticks")}
          </button>
        </div>

        <div className="pk__bar" data-part="assign">
          <span className="pk__state">{selected.length === 0 ? t("Select parts on the drawing") : t("{n} selected", { n: selected.length })}</span>
          <input
            type="text"
            className="fields__in pk__pkg"
            list="pk-packages"
            aria-label={t("Package")}
            placeholder={t("Front, Interior, ...")}
            value={pkgName}
            onChange={(e) => setPkgName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.stopPropagation();
                addToPackage();
              }
            }}
          />
          <datalist id="pk-packages">
            {packages.map((p) => (
              <option key={p} value={p} />
            ))}
          </datalist>
          <button
            type="button"
            className="btn btn--small"
            title={t("Put the selected parts in this package. Which parts those are is entirely your call.")}
            disabled={selected.length === 0 || name === ""}
            onClick={addToPackage}
          >
            {t("Add to package")}
          </button>
          <button type="button" className="btn btn--small" disabled={selected.length === 0} onClick={act((e) => e.setPackage(selected, ""))}>
            {t("Take out")}
          </button>
          <button
            type="button"
            className="btn btn--small"
            title={t("Sell the selected parts as one line, with one name, one picture and one price. The drawing is not changed.")}
            disabled={selected.length < 2 || name === ""}
            onClick={() => {
              if (!engine) return;
              if (engine.makePiece(selected, name) !== null) setPkgName("");
              changed();
            }}
          >
            {t("Sell as one piece")}
          </button>
        </div>

        {groups.map((group) => (
          <section key={group.pkg ?? "\u0000none"} className="pk__group" data-package={group.pkg ?? ""}>
            <header className="pk__head">
              {group.pkg === null ? (
                <span className="pk__name">{t("Not in a package")}</span>
              ) : (
                <LeaveField
                  className="pk__name"
                  label={t("Package name")}
                  value={group.pkg}
                  onLeave={(text) => {
                    if (text.trim() === "" || text.trim() === group.pkg) return;
                    engine.renamePackage(group.pkg!, text);
                    changed();
                  }}
                />
              )}
              <span className="pk__sum">{t("{n} part(s), {a}", { n: group.rows.length, a: areaOf(group.rows) })}</span>
              <span className="dlg__spacer" />
              <button
                type="button"
                className="btn btn--small"
                onClick={act((e) => (group.pkg === null ? e.selectParts(group.rows.map((r) => r.id)) : e.selectPackage(group.pkg)))}
              >
                {t("Show")}
              </button>
            </header>
            <ul className="pk__parts">
              {group.rows.map((row) => {
                const index = rows.indexOf(row);
                return (
                  <li key={row.id} className="pk__part" data-part-id={row.id} data-in-quote={row.inQuote ? "yes" : "no"} onClick={rowClick(row)}>
                    <input
                      type="checkbox"
                      checked={row.picked}
                      aria-label={t("In the quote")}
                      title={t("In the quote. Untick every part to go back to quoting the whole kit.")}
                      onChange={() => toggle(row)}
                    />
                    <button type="button" className="btn btn--small pk__select" title={t("Select it on the drawing")} onClick={act((e) => e.selectParts([row.id]))}>
                      {t("Show")}
                    </button>
                    <LeaveField
                      className="pk__partName"
                      label={t("Part name")}
                      value={row.customName ?? ""}
                      placeholder={defaultName(engine, row, index)}
                      title={t("Your own name for this part. Anything you like - nothing here checks it.")}
                      onLeave={(text) => {
                        engine.setPartName(row.id, text);
                        changed();
                      }}
                    />
                    <span className="pk__area">{formatArea(row.areaSqIn, "large")}</span>
                  </li>
                );
              })}
            </ul>
          </section>
        ))}

        <p className="fields__note">
          {t(
            "A part is named however you like - nothing here checks the word. What goes in a package is your call too: every shop's front kit is a different set of panels. Areas are the true enclosed area of each part, measured off the contour rather than its box.",
          )}
        </p>
      </>
    );

  return (
    <DialogFrame onClose={onClose} title={t("Packages")} titleId="pk-title" closeGlyph="×" className="pk" boxProps={{ "aria-labelledby": "pk-title" }}>
      <div className="dlg__body pk__body">{body}</div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {t("Close")}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          title={t("Save the drawing onto the job and price these parts")}
          disabled={!engine || rows.length === 0 || applying}
          onClick={() => void applyToJob()}
        >
          {t("Apply to job")}
        </button>
      </div>
    </DialogFrame>
  );
}
