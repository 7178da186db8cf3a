// Opening a pattern from the pattern server is a download, and the shop's log
// counts it ("Files opened" on the Activity face). The record may wait in the
// outbox when the service cannot be reached; it never stops the pattern opening.
import { log } from "../../foundation/log";
import { serviceClient } from "../../service/client";
import { catalogueTitle, type CatalogueEntry } from "../../service/documents/catalogue";
import type { CutJobStart } from "../../service/records";
import { sessionStore } from "../../service/session";
import { enqueueOutbox, recordFailure, waitsInOutbox } from "./outbox";

/** Logs a pattern opened from the server as a download; answers whether it was logged or queued. */
export async function logPatternDownload(entry: CatalogueEntry): Promise<"logged" | "queued" | "none"> {
  const client = serviceClient();
  if (client === null || entry.remote !== true || entry.imported === true || sessionStore.getState().user === null) return "none";
  const title = catalogueTitle(entry);
  const input: Omit<CutJobStart, "action"> = {
    filename: `${title}.svg`,
    fingerprint: sessionStore.getState().fingerprint,
    libraryName: entry.library,
    patternName: title,
  };
  try {
    await client.jobs.logDownload(input);
    return "logged";
  } catch (thrown) {
    const error = recordFailure(thrown);
    if (waitsInOutbox(error)) {
      enqueueOutbox({ kind: "logDownload", input });
      return "queued";
    }
    log.warn("download not logged", { code: error.code, pattern: entry.id });
    return "none";
  }
}
