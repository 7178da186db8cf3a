// The figures behind the Home tab: what the dashboard reads from the service
// (each read failing on its own), the cut statistics of the last 30 days, the
// rolls running low, which face the Account page shows, and which drawing a
// row of the cut log is about.
import { describeFailure } from "../../foundation/errors";
import { notify } from "../../foundation/notices";
import { localStore } from "../../foundation/storage";
import { translateIn, type TextVars } from "../../foundation/translate";
import { serviceClient } from "../../service/client";
import { findCatalogueEntry, patternCatalogue, yearSpan, type CatalogueEntry } from "../../service/documents/catalogue";
import { docTabsStore } from "../../service/documents/docTabs";
import type { MaterialRoll, ProjectRow } from "../../service/records";

/** The Home tab's own texts: their Russian entries are keyed under "home". */
export function homeText(text: string, vars?: TextVars): string {
  return translateIn("home", text, vars);
}

/** The statistics window in days, the rows of the log read, and where a roll counts as low (yards). */
export const statsWindowDays = 30;
export const logReadLimit = 200;
export const lowRollYd = 10;

/** One row of the shop's cut and download log. */
export interface LogRow {
  id: string;
  action: string;
  started_at: string;
  status: string;
  area_sqft: number | null;
  material_used_yd: number | null;
  filename: string | null;
  pattern_name: string | null;
  library_name: string | null;
  [key: string]: unknown;
}

export interface DashboardData {
  configured: boolean;
  signedIn: boolean;
  hasShop: boolean;
  jobs: LogRow[];
  jobsError: string | null;
  rolls: MaterialRoll[];
  rollsError: string | null;
  projects: ProjectRow[];
  projectsError: string | null;
  materialUsedYd: number | null;
  materialUsedError: string | null;
}

export function emptyDashboard(flags: Partial<Pick<DashboardData, "configured" | "signedIn" | "hasShop">> = {}): DashboardData {
  return {
    configured: false,
    signedIn: false,
    hasShop: false,
    jobs: [],
    jobsError: null,
    rolls: [],
    rollsError: null,
    projects: [],
    projectsError: null,
    materialUsedYd: null,
    materialUsedError: null,
    ...flags,
  };
}

const dayMs = 86_400_000;

/** Reads the log, the material used in the window, the rolls and the projects at once; each failure becomes its card's sentence. */
export async function loadDashboardData(who: { signedIn: boolean; hasShop: boolean }, now: number = Date.now()): Promise<DashboardData> {
  const client = serviceClient();
  const data = emptyDashboard({ configured: client !== null, signedIn: who.signedIn, hasShop: who.hasShop });
  if (!client || !who.signedIn || !who.hasShop) return data;
  const since = new Date(now - statsWindowDays * dayMs).toISOString();
  const [jobs, used, rolls, projects] = await Promise.allSettled([
    client.jobs.list({ limit: logReadLimit }),
    client.jobs.materialUsed(since),
    client.files.listRolls(true),
    client.files.listProjects(),
  ]);
  if (jobs.status === "fulfilled") data.jobs = jobs.value as unknown as LogRow[];
  else data.jobsError = describeFailure(jobs.reason, homeText("The activity log")).text;
  if (used.status === "fulfilled") data.materialUsedYd = used.value;
  else data.materialUsedError = describeFailure(used.reason, homeText("Material used")).text;
  if (rolls.status === "fulfilled") data.rolls = rolls.value;
  else data.rollsError = describeFailure(rolls.reason, homeText("The material list")).text;
  if (projects.status === "fulfilled") data.projects = projects.value;
  else data.projectsError = describeFailure(projects.reason, homeText("The project list")).text;
  return data;
}

export interface CutActivityStats {
  windowDays: number;
  cuts: number;
  downloads: number;
  materialDoneYd: number;
  materialLoggedYd: number;
  cutsWithoutFigure: number;
  materialDoneSqft: number;
  materialLoggedSqft: number;
  cutsWithoutArea: number;
}

const figure = (v: unknown): number | null => {
  if (v === null || v === undefined || v === "") return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
};

/** The window's cuts and downloads and the film they logged; rows started before the window count nowhere. */
export function cutActivityStats(rows: readonly LogRow[], days: number = statsWindowDays, now: number = Date.now()): CutActivityStats {
  const stats: CutActivityStats = {
    windowDays: days,
    cuts: 0,
    downloads: 0,
    materialDoneYd: 0,
    materialLoggedYd: 0,
    cutsWithoutFigure: 0,
    materialDoneSqft: 0,
    materialLoggedSqft: 0,
    cutsWithoutArea: 0,
  };
  const from = now - days * dayMs;
  for (const row of rows) {
    const started = Date.parse(row.started_at);
    if (!Number.isFinite(started) || started < from) continue;
    if (row.action === "download") {
      stats.downloads++;
      continue;
    }
    stats.cuts++;
    const done = row.status === "done";
    const area = figure(row.area_sqft);
    if (area === null) stats.cutsWithoutArea++;
    else {
      stats.materialLoggedSqft += area;
      if (done) stats.materialDoneSqft += area;
    }
    const yards = figure(row.material_used_yd);
    if (yards === null) stats.cutsWithoutFigure++;
    else {
      stats.materialLoggedYd += yards;
      if (done) stats.materialDoneYd += yards;
    }
  }
  return stats;
}

const remaining = (roll: MaterialRoll): number => figure(roll.length_remaining_yd) ?? 0;

/** The active rolls with 10 yd or less left, shortest first. */
export function lowStockRolls(rolls: readonly MaterialRoll[]): MaterialRoll[] {
  return rolls.filter((r) => r.is_active && remaining(r) <= lowRollYd).sort((a, b) => remaining(a) - remaining(b));
}

/** The yards left on the active rolls. */
export function rollsOnHandYd(rolls: readonly MaterialRoll[]): number {
  return rolls.filter((r) => r.is_active).reduce((sum, r) => sum + remaining(r), 0);
}

/** A name as file names and titles are compared: NFC, lower case, dashes as "-", no ".svg", single blanks, no closing dot. */
export function normaliseFileName(text: string): string {
  return text
    .normalize("NFC")
    .toLowerCase()
    .replace(/[\u2013\u2014]/g, "-")
    .trim()
    .replace(/\.svg$/, "")
    .replace(/\s+/g, " ")
    .replace(/\s*\.\s*$/, "")
    .trim();
}

/** "<MAKE> <MODEL> <years> <AREA>" in capitals. */
export function fullTitle(entry: CatalogueEntry): string {
  return [entry.make, entry.model, yearSpan(entry), entry.area]
    .filter((part): part is string => typeof part === "string" && part.trim() !== "")
    .join(" ")
    .toUpperCase();
}

export type CutMatch = { kind: "pattern"; entry: CatalogueEntry } | { kind: "ambiguous"; count: number } | { kind: "none" } | { kind: "unnamed" };

type Step = { kind: "pattern"; entry: CatalogueEntry } | { kind: "ambiguous"; count: number } | null;

function decide(found: readonly CatalogueEntry[]): Step {
  const distinct = [...new Map(found.map((e) => [e.id, e])).values()];
  if (distinct.length === 1) return { kind: "pattern", entry: distinct[0]! };
  if (distinct.length > 1) return { kind: "ambiguous", count: distinct.length };
  return null;
}

/** Which catalogue drawing a log row is about, by its file name and its pattern name; imported files never match. */
export function matchCutToPattern(row: Pick<LogRow, "filename" | "pattern_name" | "library_name">, entries: readonly CatalogueEntry[]): CutMatch {
  const file = normaliseFileName(row.filename ?? "");
  const name = normaliseFileName(row.pattern_name ?? "");
  if (file === "" && name === "") return { kind: "unnamed" };
  const pool = entries.filter((e) => e.imported !== true && e.library !== "Imported");
  const title = (e: CatalogueEntry) => normaliseFileName(fullTitle(e));
  const steps: Array<() => Step> = [];
  if (file !== "") {
    steps.push(() => decide(pool.filter((e) => e.sourceFile !== "" && normaliseFileName(e.sourceFile) === file)));
    steps.push(() => decide(pool.filter((e) => title(e) === file)));
  }
  if (name !== "") {
    steps.push(() => decide(pool.filter((e) => title(e) === name)));
    steps.push(() => {
      const byName = pool.filter((e) => normaliseFileName(`${e.make ?? ""} ${e.model ?? ""}`) === name);
      const library = (row.library_name ?? "").trim();
      if (library === "") return decide(byName);
      const narrowed = byName.filter((e) => e.library === library);
      if (narrowed.length === 0 && byName.length > 0) return { kind: "ambiguous", count: new Set(byName.map((e) => e.id)).size };
      return decide(narrowed);
    });
  }
  let ambiguous: Step = null;
  for (const step of steps) {
    const result = step();
    if (result?.kind === "pattern") return result;
    if (result && ambiguous === null) ambiguous = result;
  }
  return ambiguous ?? { kind: "none" };
}

export const ambiguousRowText = "This row names {n} drawings in the catalogue, so it is not opened — open the right one from the catalogue.";
export const rowNotInCatalogueText =
  "The drawing this row is about is not in the catalogue any more — it may have been renamed, archived or imported from a file.";
export const patternNotOpenedText = "That drawing could not be opened — it may have been archived.";

/** Opens a pattern in a tab, looking it up first when it is not cached; warns and answers false when it cannot. */
export async function openPatternFromHome(patternId: string): Promise<boolean> {
  if (!patternCatalogue.has(patternId)) {
    const entry = await findCatalogueEntry(patternId).catch(() => null);
    if (!entry) {
      notify(homeText(patternNotOpenedText), "warn");
      return false;
    }
  }
  if (docTabsStore.getState().open(patternId) === null) {
    notify(homeText(patternNotOpenedText), "warn");
    return false;
  }
  return true;
}

/** The faces of the Account page. */
export type HomeFaceKind = "unconfigured" | "signed-out" | "ready" | "invited" | "applying" | "shop-pending" | "shop-rejected" | "shop-approved" | "no-shop";

/** Which face the Account page shows, from the service, the user, the pending invitation and the own application. */
export function homeFaceOf(state: {
  configured: boolean;
  user: { shopId: string | null } | null;
  invite: unknown;
  applying: boolean;
  applicationStatus: string | null;
}): HomeFaceKind {
  if (!state.configured) return "unconfigured";
  if (!state.user) return "signed-out";
  if (state.user.shopId) return "ready";
  if (state.invite) return "invited";
  if (state.applying) return "applying";
  if (state.applicationStatus === "pending") return "shop-pending";
  if (state.applicationStatus === "rejected") return "shop-rejected";
  if (state.applicationStatus === "approved") return "shop-approved";
  return "no-shop";
}

/** Where "the plotter is on another computer" is kept. */
export const plotterElsewhereKey = "zeft.plotterElsewhere.v1";

export function plotterElsewhere(): boolean {
  try {
    return localStore()?.getItem(plotterElsewhereKey) === "1";
  } catch {
    return false;
  }
}

export function setPlotterElsewhere(): void {
  try {
    localStore()?.setItem(plotterElsewhereKey, "1");
  } catch {
    // a storage that refuses: the note comes back next time
  }
}

/**
 * The recent patterns the Continue chips list after the open tabs: a pattern
 * shows once (an open tab stands for it, a recent file is listed once), the
 * first 6 of what is left.
 */
export function continueRecent<R extends { patternId: string }>(openTabs: ReadonlyArray<{ patternId: string | null }>, recent: readonly R[]): R[] {
  const open = new Set(openTabs.map((t) => t.patternId));
  return recent.filter((r, i) => !open.has(r.patternId) && recent.findIndex((o) => o.patternId === r.patternId) === i).slice(0, 6);
}
