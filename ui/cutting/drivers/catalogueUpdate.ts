// Newer driver descriptions from the maker's driver catalogue: each entry this
// program may install and whose revision is above the installed one is
// downloaded, proved against the SHA-256 the maker published, and installed
// as trusted. One bad entry never stops the others.
import { log } from "../../foundation/log";
import { reasonText } from "../../foundation/reasonText";
import { serviceClient, sha256Hex } from "../../service/client";
import type { DriverCatalogueEntry, PlottersApi } from "../../service/plotters";
import { plotInstallDriver } from "../bridge/commands";
import type { DriverSummary } from "../bridge/types";

export interface CatalogueUpdateResult {
  /** Ids of the drivers installed. */
  installed: string[];
  skipped: Array<{ id: string; why: string }>;
  /** The catalogue could not be read. */
  offline: boolean;
}

export const digestMismatchText = "the file did not match the digest ZEFT published";

/** Whether a dotted version is at least the minimum; a piece that does not start with digits counts 0. */
export function versionAtLeast(version: string, minimum: string): boolean {
  const pieces = (text: string) => String(text).split(".").map((piece) => Number(/^\d+/.exec(piece)?.[0] ?? 0));
  const have = pieces(version);
  const need = pieces(minimum);
  for (let i = 0; i < Math.max(have.length, need.length); i++) {
    const a = have[i] ?? 0;
    const b = need[i] ?? 0;
    if (a !== b) return a > b;
  }
  return true;
}

function defaultPlotters(): Pick<PlottersApi, "catalogue" | "download"> | null {
  return serviceClient()?.plotters ?? null;
}

/** The entries to download, in catalogue order, and those this program is too old for. */
function chooseEntries(entries: DriverCatalogueEntry[], installed: readonly DriverSummary[], version: string) {
  const taken: DriverCatalogueEntry[] = [];
  const skipped: CatalogueUpdateResult["skipped"] = [];
  for (const entry of entries) {
    const minimum = typeof entry.minAppVersion === "string" ? entry.minAppVersion : "";
    if (minimum !== "" && !versionAtLeast(version, minimum)) {
      skipped.push({ id: String(entry.id), why: `needs ZEFT Software ${minimum} or newer` });
      continue;
    }
    const current = installed.find((driver) => driver.id === entry.id);
    if (current && current.revision >= Number(entry.revision)) continue;
    taken.push(entry);
  }
  return { taken, skipped };
}

/**
 * Brings the installed drivers up to the catalogue's revisions. Without a
 * service it does nothing; a catalogue that cannot be read sets `offline`.
 */
export async function updateDriversFromCatalogue(
  installed: readonly DriverSummary[],
  version: string,
  plotters: Pick<PlottersApi, "catalogue" | "download"> | null = defaultPlotters(),
): Promise<CatalogueUpdateResult> {
  const result: CatalogueUpdateResult = { installed: [], skipped: [], offline: false };
  if (plotters === null) return result;

  let entries: DriverCatalogueEntry[];
  try {
    entries = await plotters.catalogue();
  } catch (error) {
    log.warn("plot: the driver catalogue could not be read", { error: reasonText(error) });
    return { ...result, offline: true };
  }

  const { taken, skipped } = chooseEntries(entries, installed, version);
  result.skipped.push(...skipped);
  for (const entry of taken) {
    const id = String(entry.id);
    try {
      const text = await plotters.download(entry.storagePath);
      const actual = sha256Hex(new TextEncoder().encode(text));
      const expected = String(entry.sha256 ?? "").toLowerCase();
      if (actual !== expected) {
        result.skipped.push({ id, why: digestMismatchText });
        log.error("plot: driver digest mismatch", { driver: id, expected, actual });
        continue;
      }
      const summary = await plotInstallDriver(text, true);
      result.installed.push(summary.id);
      log.info("plot: driver installed from the catalogue", { driver: summary.id, revision: summary.revision });
    } catch (error) {
      const why = reasonText(error);
      result.skipped.push({ id, why });
      log.warn("plot: a driver could not be installed", { driver: id, error: why });
    }
  }
  return result;
}
