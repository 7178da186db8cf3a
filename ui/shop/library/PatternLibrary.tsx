// The pattern library: the catalogue of the maker's service and the shop's
// own files, filtered by library, make, model, body, trim and year, with the
// picked vehicle's artwork. It serves the picker tab and the home page's
// catalogue; the shell hands in what opening a pattern does.
import { useEffect, useMemo, type ReactNode } from "react";
import { confirmAsk, promptAsk } from "../../foundation/ask";
import { notify, reportFailure } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient } from "../../service/client";
import { anyValue, catalogueBrowserStore, defaultVehicleFilter, type VehicleFilter, type VehicleFilterKey } from "../../service/documents/browserStore";
import { catalogueIsRemote, patternCatalogue, toCatalogueEntry, yearSpan, type CatalogueEntry } from "../../service/documents/catalogue";
import type { PatternRow } from "../../service/patterns";
import { ArtworkViewer } from "./ArtworkViewer";
import { activeFilters, filterChoices, rowMatches } from "./filters";
import { openImportChooser } from "./importChooser";
import { VehicleRequests, type RequestPrefill } from "./VehicleRequests";

export interface PatternLibraryProps {
  /** Opens the pattern in a tab. */
  onOpen(entry: CatalogueEntry): void;
  /** Patterns already open in a tab. */
  openPatternIds: readonly string[];
}

const filterLabels: Record<VehicleFilterKey, string> = {
  library: "Library",
  make: "Make",
  model: "Model",
  body: "Body",
  trim: "Trim",
  year: "Year",
  query: "Search",
};

const dash = "—";

/** The name a row goes by: its title, else "<make> <model>". */
export function entryName(entry: CatalogueEntry): string {
  return entry.title ?? [entry.make, entry.model].filter(Boolean).join(" ");
}

function shown(value: string | number | null | undefined): string {
  return value === null || value === undefined || value === "" ? dash : String(value);
}

function widthText(widthIn: number | null): string {
  return widthIn === null || !Number.isFinite(widthIn) ? dash : `${widthIn.toFixed(1)}"`;
}

/** The entry of a row the service answered, keeping what that row does not carry. */
function replacedEntry(old: CatalogueEntry, row: PatternRow): CatalogueEntry {
  const fresh = toCatalogueEntry(row);
  return { ...fresh, library: old.library, forkedFrom: fresh.forkedFrom ?? old.forkedFrom, versionId: fresh.versionId ?? old.versionId };
}

function keep(entry: CatalogueEntry): void {
  patternCatalogue.set(entry.id, entry);
  catalogueBrowserStore.getState().upsert(entry);
}

async function renameEntry(entry: CatalogueEntry): Promise<void> {
  const answer = (await promptAsk(translate("A new name for this file"), translate("Rename"), entryName(entry)))?.trim() ?? "";
  if (answer === "") return;
  try {
    const client = serviceClient();
    if (!client) throw new Error(translate("Development build — no pattern server configured."));
    keep(replacedEntry(entry, await client.files.renamePattern(entry.id, answer)));
  } catch (failure) {
    reportFailure(failure, "Rename");
  }
}

async function putAwayEntry(entry: CatalogueEntry): Promise<void> {
  const away = !entry.putAway;
  try {
    const client = serviceClient();
    if (!client) throw new Error(translate("Development build — no pattern server configured."));
    const next = replacedEntry(entry, await client.files.putAwayPattern(entry.id, away));
    patternCatalogue.set(next.id, next);
    if (next.putAway && !catalogueBrowserStore.getState().showPutAway) catalogueBrowserStore.getState().drop(next.id);
    else catalogueBrowserStore.getState().upsert(next);
  } catch (failure) {
    reportFailure(failure, away ? "Put away" : "Bring back");
  }
}

async function deleteEntry(entry: CatalogueEntry): Promise<void> {
  const name = entryName(entry);
  const sure = await confirmAsk(translate("Delete “{name}” and every saved copy of it? This cannot be undone.", { name }), translate("Delete"), { danger: true });
  if (!sure) return;
  try {
    const client = serviceClient();
    if (!client) throw new Error(translate("Development build — no pattern server configured."));
    await client.files.deletePattern(entry.id);
    catalogueBrowserStore.getState().drop(entry.id);
    if (catalogueBrowserStore.getState().picked === entry.id) catalogueBrowserStore.getState().pick(null);
    notify(translate("“{name}” deleted.", { name }));
  } catch (failure) {
    reportFailure(failure, "Delete");
  }
}

function Choice({ label, value, choices, disabledText, onChange }: { label: string; value: string; choices: Array<string | number> | null; disabledText: string; onChange(value: string): void }) {
  const disabled = choices === null || choices.length === 0;
  return (
    <label className="lib__filter">
      <span className="lib__filter-label">{translate(label)}</span>
      <select className="lib__select" value={disabled ? anyValue : value} disabled={disabled} onChange={(e) => onChange(e.target.value)} aria-label={translate(label)}>
        <option value={anyValue}>{disabled ? translate(disabledText) : translate("All")}</option>
        {(choices ?? []).map((c) => (
          <option key={c} value={String(c)}>
            {c}
          </option>
        ))}
      </select>
    </label>
  );
}

function chipValue(key: VehicleFilterKey, f: VehicleFilter): string {
  return key === "query" ? `“${f.query.trim()}”` : f[key];
}

function NothingMatches({ filters }: { filters: VehicleFilter }) {
  const clear = (key: VehicleFilterKey) =>
    catalogueBrowserStore.setState((s) => ({ filters: { ...s.filters, [key]: defaultVehicleFilter[key] } }));
  return (
    <div className="lib__state">
      <p>{translate("No pattern matches these filters.")}</p>
      <p className="lib__hint">{translate("If this vehicle is not in the catalogue at all, Request a vehicle at the top of this screen asks ZEFT to draw it.")}</p>
      <p className="lib__chips">
        <span>{translate("Filtering by")}:</span>
        {activeFilters(filters).map((key) => (
          <button key={key} type="button" className="lib__chip" title={translate("Drop this filter")} onClick={() => clear(key)}>
            {translate(filterLabels[key])}: {chipValue(key, filters)} ×
          </button>
        ))}
      </p>
    </div>
  );
}

function PatternCell({ entry }: { entry: CatalogueEntry }) {
  const details = [entry.trim, entry.subModel].filter(Boolean).join(" · ");
  return (
    <td className="lib__name">
      <span className="lib__title">{entryName(entry)}</span>
      {entry.title && <span className="lib__sub">{[entry.make, entry.model].filter(Boolean).join(" ")}</span>}
      {entry.putAway && <span className="lib__tag">{translate("put away")}</span>}
      {details && <span className="lib__sub">{details}</span>}
      {entry.description && <span className="lib__sub">{entry.description}</span>}
      {entry.forkedFrom && <span className="lib__sub">{translate("forked from {what}", { what: entry.forkedFrom })}</span>}
    </td>
  );
}

function Row({ entry, picked, isOpen, onOpen }: { entry: CatalogueEntry; picked: boolean; isOpen: boolean; onOpen(entry: CatalogueEntry): void }) {
  const pick = () => catalogueBrowserStore.getState().pick(entry.id);
  return (
    <tr className="lib__row" aria-selected={picked} data-pattern={entry.id} onClick={pick} onDoubleClick={() => onOpen(entry)}>
      <PatternCell entry={entry} />
      <td>{translate(entry.library)}</td>
      <td className="lib__mono">{shown(entry.partNumber)}</td>
      <td className="lib__mono">{entry.yearStart > 0 ? yearSpan(entry) : dash}</td>
      <td>{shown(entry.series)}</td>
      <td>{translate(entry.area)}</td>
      <td className="lib__mono">{widthText(entry.widthIn)}</td>
      <td>{shown(entry.difficulty)}</td>
      <td className="lib__actions" onDoubleClick={(e) => e.stopPropagation()}>
        <div className="lib__acts">
          {isOpen && <span className="lib__tag lib__tag--open">{translate("open")}</span>}
          <button type="button" className="btn btn--small" onClick={() => onOpen(entry)}>
            {translate("Open")}
          </button>
          {entry.ownFile && (
            <>
              <button type="button" className="btn btn--small" onClick={() => void renameEntry(entry)}>
                {translate("Rename")}
              </button>
              <button
                type="button"
                className="btn btn--small"
                title={translate(entry.putAway ? "Back into the list" : "Out of the list, not deleted — tick Show put-away files to see it again")}
                onClick={() => void putAwayEntry(entry)}
              >
                {translate(entry.putAway ? "Bring back" : "Put away")}
              </button>
              <button type="button" className="btn btn--small btn--danger" onClick={() => void deleteEntry(entry)}>
                {translate("Delete")}
              </button>
            </>
          )}
        </div>
      </td>
    </tr>
  );
}

export function PatternLibrary({ onOpen, openPatternIds }: PatternLibraryProps) {
  useLanguage();
  const rows = catalogueBrowserStore((s) => s.rows);
  const loading = catalogueBrowserStore((s) => s.loading);
  const error = catalogueBrowserStore((s) => s.error);
  const filters = catalogueBrowserStore((s) => s.filters);
  const picked = catalogueBrowserStore((s) => s.picked);
  const showPutAway = catalogueBrowserStore((s) => s.showPutAway);

  useEffect(() => {
    void catalogueBrowserStore.getState().ensure();
  }, []);

  const all = useMemo(() => rows ?? [], [rows]);
  const choices = useMemo(() => filterChoices(all, filters), [all, filters]);
  const visible = useMemo(() => all.filter((r) => rowMatches(r, filters)), [all, filters]);
  const pickedEntry = all.find((r) => r.id === picked) ?? null;
  const openIds = new Set(openPatternIds);
  const setFilter = (key: VehicleFilterKey) => (value: string) => catalogueBrowserStore.getState().setFilter(key, value);
  const anySet = activeFilters(filters).length > 0;
  const remote = catalogueIsRemote();
  const prefill: RequestPrefill = {
    make: filters.make !== anyValue ? filters.make : null,
    model: filters.model !== anyValue ? filters.model : null,
    year: filters.year !== anyValue ? Number(filters.year) : null,
  };

  let body: ReactNode;
  if (rows === null && loading) body = <p className="lib__state">{translate("Loading the library…")}</p>;
  else if (rows === null && error) body = <p className="lib__state lib__state--error">{translate("Could not load the library — {why}", { why: error })}</p>;
  else if (all.length === 0)
    body = (
      <p className="lib__state">
        {translate(
          "The pattern server has no vehicles for this account yet. A kit becomes visible once ZEFT publishes it to one of this shop's libraries, or once the shop imports one of its own.",
        )}
      </p>
    );
  else if (visible.length === 0) body = <NothingMatches filters={filters} />;
  else
    body = (
      <table className="lib__table">
        <thead>
          <tr>
            {["Pattern", "Library", "Part number", "Year", "Series", "Area", "Width", "Difficulty", ""].map((h, i) => (
              <th key={i}>{h ? translate(h) : ""}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {visible.map((entry) => (
            <Row key={entry.id} entry={entry} picked={entry.id === picked} isOpen={openIds.has(entry.id)} onOpen={onOpen} />
          ))}
        </tbody>
      </table>
    );

  return (
    <section className="lib">
      <header className="lib__head">
        <h2 className="lib__heading">{translate("Choose a vehicle")}</h2>
        <span className="lib__count">{rows === null && loading ? translate("loading…") : translate("{shown} of {n} patterns", { shown: visible.length, n: all.length })}</span>
        <span className="lib__spacer" />
        <button type="button" className="btn btn--small" title={translate("List the catalogue from the server again")} disabled={loading} onClick={() => void catalogueBrowserStore.getState().refresh()}>
          {translate(loading ? "Refreshing…" : "Refresh")}
        </button>
        <label className="lib__check">
          <input type="checkbox" checked={showPutAway} onChange={(e) => catalogueBrowserStore.getState().setShowPutAway(e.target.checked)} />
          {translate("Show put-away files")}
        </label>
        <button
          type="button"
          className="btn btn--small btn--primary"
          title={translate("Read SVG, PDF, EPS, plotter or SignLab files (.svg, .pdf, .eps, .ai, .plt, .cwe, .cdl), each into a new tab.")}
          onClick={openImportChooser}
        >
          {translate("Import a File…")}
        </button>
        <VehicleRequests prefill={prefill} />
      </header>
      <div className="lib__filters">
        <Choice label="Library" value={filters.library} choices={choices.library} disabledText="All" onChange={setFilter("library")} />
        <Choice label="Make" value={filters.make} choices={choices.make} disabledText="All" onChange={setFilter("make")} />
        <Choice label="Model" value={filters.model} choices={choices.model} disabledText="Choose a make first" onChange={setFilter("model")} />
        <Choice
          label="Body"
          value={filters.body}
          choices={choices.body}
          disabledText={choices.body === null ? "Choose a model first" : "None recorded"}
          onChange={setFilter("body")}
        />
        <Choice
          label="Trim"
          value={filters.trim}
          choices={choices.trim}
          disabledText={choices.trim === null ? "Choose a model first" : "None recorded"}
          onChange={setFilter("trim")}
        />
        <Choice label="Year" value={filters.year} choices={choices.year} disabledText="All" onChange={setFilter("year")} />
        <label className="lib__filter lib__filter--search">
          <span className="lib__filter-label">{translate("Search")}</span>
          <span className="lib__search">
            <input
              className="lib__select"
              type="search"
              value={filters.query}
              placeholder={translate("Model, year, part number…")}
              aria-label={translate("Search")}
              onChange={(e) => setFilter("query")(e.target.value)}
            />
            {filters.query !== "" && (
              <button type="button" className="lib__clear" aria-label={translate("Clear the search")} onClick={() => setFilter("query")("")}>
                ×
              </button>
            )}
          </span>
        </label>
        {anySet && (
          <button type="button" className="btn btn--small lib__reset" onClick={() => catalogueBrowserStore.getState().reset()}>
            {translate("Reset")}
          </button>
        )}
      </div>
      {rows !== null && error && <p className="lib__state lib__state--error">{translate("Could not load the library — {why}", { why: error })}</p>}
      <div className="lib__main">
        <div className="lib__list">{body}</div>
        <ArtworkViewer entry={pickedEntry} />
      </div>
      <footer className="lib__foot">
        {remote ? (
          <p>{translate("Patterns come from the pattern server; opening one fetches its current version out of storage and checks its checksum.")}</p>
        ) : (
          <>
            <p>{translate("Development build — no pattern server configured.")}</p>
            <p>{translate("These are the stand-in files bundled with this build, not a shop's library, so upload, versions and restore do nothing.")}</p>
          </>
        )}
        <p>{translate("Columns showing “—” are fields the delivered file did not carry; they are left blank rather than filled with a guess.")}</p>
      </footer>
    </section>
  );
}
