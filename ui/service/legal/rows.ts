// The service's legal state as the gate reads it: which rows it lists and
// which titles shut the program.

export interface LegalDocumentState {
  code: string;
  /** The title as the service names it (shown in the gate). */
  title: string;
  /** The version label shown to the user. */
  version: string;
  /** The version an acceptance records. */
  material_version: string;
  /** This user has not accepted that version. */
  outstanding: boolean;
  /** From when acceptance is required (date-time text), or null. */
  enforced_from: string | null;
  /** The document shuts the program now. */
  blocking: boolean;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : value === null || value === undefined ? "" : String(value);
}

/** One answered row; a service that sends no display version shows the recorded one. */
export function toLegalDocumentState(row: Record<string, unknown>): LegalDocumentState {
  const materialVersion = text(row.material_version);
  const version = text(row.version);
  const enforced = row.enforced_from;
  return {
    code: text(row.code),
    title: text(row.title),
    version: version !== "" ? version : materialVersion,
    material_version: materialVersion,
    outstanding: row.outstanding === true,
    enforced_from: typeof enforced === "string" && enforced !== "" ? enforced : null,
    blocking: row.blocking === true,
  };
}

/** What the gate lists: outstanding rows with an enforcement date, in the service's order. */
export function listedLegalRows(rows: readonly LegalDocumentState[]): LegalDocumentState[] {
  return rows.filter((row) => row.outstanding && row.enforced_from !== null);
}

/**
 * The titles that shut the program: the listed rows marked blocking, for a
 * user with a shop. A row the gate does not list never blocks, since the gate
 * would then hold the program shut while showing nothing to accept.
 */
export function legalBlockingTitles(rows: readonly LegalDocumentState[], hasShop: boolean): string[] {
  if (!hasShop) return [];
  return listedLegalRows(rows)
    .filter((row) => row.blocking)
    .map((row) => row.title);
}
