// What the Quote dialog reads from the service when it opens, all at once:
// the rates, the films, the difficulty levels, the masters, the letterhead
// (and its logo) and the jobs. A read that fails leaves its part empty and is
// named in one line, so the dialog stays usable with what did load.
import { errorMessage, toZeftError } from "../../foundation/errors";
import { translate } from "../../foundation/translate";
import type { ServiceClient } from "../../service/client";
import type { ProjectRow } from "../../service/records";
import type { DifficultyLevel, Letterhead, ShopMaterial, ShopRates, ShopWorker } from "../../service/shopProfile";

export interface QuoteReads {
  rates: ShopRates | null;
  films: ShopMaterial[];
  levels: DifficultyLevel[];
  workers: ShopWorker[];
  letterhead: Letterhead | null;
  logo: Blob | null;
  jobs: ProjectRow[];
  /** "<what> (<message>)" for each read that failed, in the order of the reads. */
  failures: string[];
}

export const emptyReads: QuoteReads = { rates: null, films: [], levels: [], workers: [], letterhead: null, logo: null, jobs: [], failures: [] };

/** The sentence of a failed read: "<what> (<message>)". */
export function readFailure(what: string, thrown: unknown): string {
  const e = toZeftError(thrown);
  const message = e.message === "" ? errorMessage(e.code) : e.message;
  return `${translate(what)} (${translate(message)})`;
}

/** "Could not read " and the failures joined by "; ", or null when every read worked. */
export function couldNotRead(failures: readonly string[]): string | null {
  return failures.length === 0 ? null : translate("Could not read {list}", { list: failures.join("; ") });
}

type Calls = Pick<ServiceClient["files"], "rates" | "listMaterials" | "difficulty" | "listWorkers" | "letterhead" | "logo" | "listProjects">;

/** The six reads at once; never throws. */
export async function readQuoteData(files: Calls): Promise<QuoteReads> {
  const failures: Array<string | null> = [null, null, null, null, null, null];
  const take = async <T>(index: number, what: string, read: () => Promise<T>, fallback: T): Promise<T> => {
    try {
      return await read();
    } catch (thrown) {
      failures[index] = readFailure(what, thrown);
      return fallback;
    }
  };
  const [rates, films, levels, workers, letterhead, jobs] = await Promise.all([
    take<ShopRates | null>(0, "the rates", () => files.rates(), null),
    take<ShopMaterial[]>(1, "the film list", () => files.listMaterials(), []),
    take<DifficultyLevel[]>(2, "the difficulty levels", () => files.difficulty(), []),
    take<ShopWorker[]>(3, "the masters", () => files.listWorkers(), []),
    take<Letterhead | null>(4, "the letterhead", () => files.letterhead(), null),
    take<ProjectRow[]>(5, "the job", () => files.listProjects(), []),
  ]);
  // The logo only when the letterhead names one; a logo that cannot be read just is not printed.
  let logo: Blob | null = null;
  if (letterhead?.logoPath) {
    try {
      logo = await files.logo();
    } catch {
      logo = null;
    }
  }
  return { rates, films, levels, workers, letterhead, logo, jobs, failures: failures.filter((f): f is string => f !== null) };
}
