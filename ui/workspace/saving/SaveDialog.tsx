// The Save dialog: Save As makes this shop's own pattern from the drawing;
// Save writes a new version into it and shows the history it can restore from.
import { sizeShown } from "../../foundation/shownUnits";
import { useCallback, useEffect, useRef, useState, type ReactElement } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { notify, reportFailure } from "../../foundation/notices";
import { currentLanguage, translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { catalogueBrowserStore } from "../../service/documents/browserStore";
import { cachePatternRow, patternCatalogue, type CatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore, type DocTab } from "../../service/documents/docTabs";
import { listPatternVersions, savePattern } from "../../service/documents/saving";
import type { PatternMeta, PatternRow, PatternVersionRow } from "../../service/patterns";
import { patternEngine } from "./patternEngine";
import { restoreTabVersion, saveRefusal, savedText, type SaveDialogMode } from "./save";

/** Versions the history lists. */
export const historyLength = 8;

export interface SaveDialogProps {
  engine: EditorEngine | null;
  tab: DocTab;
  mode: SaveDialogMode;
  onClose(): void;
  onSaved?(): void;
}

/** A year a new pattern may start from: a whole year 1950 to 2100, else this year. */
export function patternYear(year: unknown, now: Date = new Date()): number {
  return typeof year === "number" && Number.isInteger(year) && year >= 1950 && year <= 2100 ? year : now.getFullYear();
}

/** The description of the new pattern Save As makes, from the tab's catalogue entry and the name. */
export function saveAsMeta(entry: CatalogueEntry | undefined, name: string, now: Date = new Date()): PatternMeta {
  const filled = (value: string | null | undefined) => (value && value.trim() !== "" ? value : name);
  const yearStart = patternYear(entry?.yearStart, now);
  // A kit's last year before the start taken would be refused by the service: the range stays open instead.
  const yearEnd = entry?.yearEnd !== null && entry?.yearEnd !== undefined && entry.yearEnd >= yearStart ? entry.yearEnd : null;
  return {
    make: filled(entry?.make),
    model: filled(entry?.model),
    yearStart,
    yearEnd,
    area: entry?.area ? entry.area.toLowerCase() : "other",
    subModel: entry?.subModel ?? null,
    series: entry?.series ?? null,
    partNumber: "",
    widthIn: entry?.widthIn ?? null,
    description: entry?.description ?? null,
    sourceFile: entry?.sourceFile ?? null,
    title: name,
  };
}

/** The title a tab takes from a saved pattern: its own, else "<MAKE> <MODEL>". */
export function boundTitle(pattern: PatternRow): string {
  const own = pattern.title?.trim();
  return own ? own : `${pattern.make ?? ""} ${pattern.model ?? ""}`.trim().toUpperCase();
}

function versionDate(row: PatternVersionRow): string {
  const at = typeof row.created_at === "string" ? new Date(row.created_at) : null;
  return at && !Number.isNaN(at.getTime()) ? at.toLocaleDateString(currentLanguage() === "ru" ? "ru-RU" : "en-GB") : "";
}

export function SaveDialog({ engine, tab, mode: asked, onClose, onSaved }: SaveDialogProps): ReactElement {
  useLanguage();
  const mode: SaveDialogMode = asked === "saveAs" || tab.serverPatternId === null ? "saveAs" : "save";
  const refusal = saveRefusal();
  const entry = tab.patternId !== null ? patternCatalogue.get(tab.patternId) : undefined;
  const [name, setName] = useState(() => (entry?.title ?? tab.title).trim());
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const [history, setHistory] = useState<PatternVersionRow[] | null>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  const metrics = engine?.content ? engine.metrics() : null;

  const loadHistory = useCallback(async () => {
    if (mode !== "save") return;
    if (refusal !== null || tab.serverPatternId === null) {
      setHistory([]);
      return;
    }
    setHistory(null);
    try {
      setHistory((await listPatternVersions(tab.serverPatternId)).slice(0, historyLength));
    } catch (thrown) {
      reportFailure(thrown, "Loading version history");
      setHistory([]);
    }
  }, [mode, refusal, tab.serverPatternId]);

  useEffect(() => {
    void loadHistory();
    // The history loads when the dialog opens.
  }, []);

  useEffect(() => {
    if (mode === "saveAs") nameRef.current?.focus();
  }, [mode]);

  const canSubmit = refusal === null && !busy && engine !== null && (metrics?.objects ?? 0) >= 1 && (mode === "save" || name.trim() !== "");

  const submit = async () => {
    if (!canSubmit || engine === null) return;
    const trimmed = name.trim();
    setBusy(true);
    try {
      const result = await savePattern(patternEngine(engine), {
        patternId: mode === "saveAs" ? null : tab.serverPatternId,
        meta: mode === "saveAs" ? saveAsMeta(entry, trimmed) : null,
        note: note.trim() === "" ? null : note.trim(),
        projectId: tab.projectId,
      });
      catalogueBrowserStore.getState().upsert(cachePatternRow(result.pattern));
      const tabs = docTabsStore.getState();
      if (result.createdPattern || mode === "saveAs") tabs.bind(tab.id, result.pattern.id, boundTitle(result.pattern));
      tabs.markSaved(tab.id, result.version.id, result.version.version, engine.isDirty());
      notify(mode === "saveAs" ? translate("Saved as “{name}” — Ctrl+S now writes into it.", { name: trimmed }) : savedText(result.version), "success");
      onSaved?.();
      onClose();
    } catch (thrown) {
      reportFailure(thrown, mode === "saveAs" ? "Save As" : "Save");
      setBusy(false);
    }
  };

  const restore = async (version: PatternVersionRow) => {
    if (busy || engine === null) return;
    setBusy(true);
    if (await restoreTabVersion(tab.id, engine, version)) await loadHistory();
    setBusy(false);
  };

  const submitLabel = busy ? translate("Saving…") : translate(mode === "saveAs" ? "Create and save" : "Save version");
  return (
    <DialogFrame
      onClose={onClose}
      title={translate(mode === "saveAs" ? "Save As — new shop pattern" : "Save")}
      titleId="savedlg-title"
      size="narrow"
      className="savedlg"
      boxProps={{ "aria-labelledby": "savedlg-title" }}
    >
      <div className="dlg__body fields savedlg__body">
        {refusal !== null && (
          <p className="savedlg__refusal" role="alert">
            {translate(refusal)}
          </p>
        )}
        {mode === "saveAs" ? (
          <label className="savedlg__field">
            <span className="fields__label">{translate("Name")}</span>
            <input
              ref={nameRef}
              className="fields__in"
              value={name}
              onChange={(e) => setName(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  e.stopPropagation();
                  void submit();
                }
              }}
            />
          </label>
        ) : (
          <div className="savedlg__field">
            <span className="fields__label">{translate("Pattern")}</span>
            <span className="savedlg__pattern">{tab.title}</span>
          </div>
        )}
        <label className="savedlg__field">
          <span className="fields__label">{translate("Note")}</span>
          <input className="fields__in" value={note} placeholder={translate("What changed in this version")} onChange={(e) => setNote(e.target.value)} />
        </label>
        <p className="fields__note">
          {translate(
            mode === "saveAs"
              ? "The drawing is saved under this name as this shop's own file. After that, Save and autosave write into it, and one previous copy is kept."
              : "Save writes into this file and keeps one previous copy — the history below is that copy and anything a job still uses.",
          )}
        </p>
        <div className="savedlg__file">
          <span className="fields__label">{translate("This file")}</span>
          <dl className="savedlg__facts">
            <dt>{translate("Objects")}</dt>
            <dd data-fact="objects">{metrics?.objects ?? 0}</dd>
            <dt>{translate("Nodes")}</dt>
            <dd data-fact="nodes">{(metrics?.nodeCount ?? 0).toLocaleString(currentLanguage() === "ru" ? "ru-RU" : "en-GB")}</dd>
            <dt>{translate("Size")}</dt>
            <dd data-fact="size">{sizeShown(metrics?.widthIn ?? 0, metrics?.heightIn ?? 0, "normal")}</dd>
            <dt>{translate("Units / inch")}</dt>
            <dd data-fact="upi">{(metrics?.unitsPerInch ?? engine?.unitsPerInch ?? 0).toFixed(0)}</dd>
          </dl>
        </div>
        {mode === "save" && (
          <div className="savedlg__history">
            <span className="fields__label">{translate("History")}</span>
            <div className="lst savedlg__versions" role="list" aria-label={translate("History")}>
              {history === null ? (
                <div className="lst__empty">{translate("Loading…")}</div>
              ) : history.length === 0 ? (
                <div className="lst__empty">{translate("No versions yet.")}</div>
              ) : (
                history.map((v) => (
                  <div key={v.id} className="lst__row savedlg__version" role="listitem" data-version={v.version}>
                    <span className="savedlg__vno">{`v${v.version}`}</span>
                    <span className="savedlg__date">{versionDate(v)}</span>
                    <span className="dlg__spacer" />
                    <button
                      type="button"
                      className="btn btn--small"
                      title={translate("Append this version's bytes as a new version")}
                      disabled={busy}
                      onClick={() => void restore(v)}
                    >
                      {translate("Restore")}
                    </button>
                  </div>
                ))
              )}
            </div>
          </div>
        )}
      </div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {translate("Cancel")}
        </button>
        <button
          type="button"
          className="btn btn--primary"
          disabled={!canSubmit}
          title={refusal !== null ? translate(refusal) : undefined}
          onClick={() => void submit()}
        >
          {submitLabel}
        </button>
      </div>
    </DialogFrame>
  );
}
