// The cut record of each send: opened on the service before anything goes to
// the plotter and closed afterwards as done or failed. Opening is never
// queued (no record, no cut); a close the service cannot take yet waits in
// the outbox.
import { log } from "../../foundation/log";
import { reportFailure } from "../../foundation/notices";
import { serviceClient } from "../../service/client";
import type { CutJobClosing } from "../../service/records";
import { enqueueOutbox, recordFailure, waitsInOutbox } from "./outbox";

/** The service's cut record as the client holds it. */
export interface CutJob {
  id: string;
  /** The service's word: "started", "done", "failed". */
  status: string;
  [key: string]: unknown;
}

export interface CutOpenResult {
  job: CutJob | null;
  status: string;
  error: string | null;
  queued: false;
}

export interface CutCloseResult {
  job: CutJob;
  status: string;
  error: string | null;
  /** The close waits in the outbox. */
  queued: boolean;
}

/** What a cut record is opened with. */
export interface CutOpenInput {
  /** The per-computer identifier. */
  fingerprint: string | null;
  driverId: string;
  filename: string;
  projectId: string | null;
  layoutId: string | null;
  libraryName: string | null;
  patternName: string | null;
  materialUsedYd: number | null;
  materialRollId: string | null;
  areaSqft: number | null;
  copies: number;
  idempotencyKey: string;
}

export const noServiceConfigured = "No ZEFT service configured.";
export const startingCutAction = "Starting this cut";
export const closingCutAction = "Closing this cut job";

/** Opens the record of a cut; never queued. */
export async function openCutJob(input: CutOpenInput): Promise<CutOpenResult> {
  const client = serviceClient();
  if (client === null) return { job: null, status: "not logged", error: noServiceConfigured, queued: false };
  try {
    const job = await client.jobs.start({ ...input, action: "cut" });
    log.info("cut job opened", { job: job.id, driver: input.driverId, sqft: input.areaSqft, yards: input.materialUsedYd });
    return { job, status: job.status, error: null, queued: false };
  } catch (thrown) {
    const view = reportFailure(thrown, startingCutAction);
    return { job: null, status: "refused", error: view.text, queued: false };
  }
}

/**
 * Closes a cut record as done or failed. A failure that may pass queues the
 * close in the outbox; any other is reported and leaves the record as it was.
 */
export async function closeCutJob(
  job: CutJob,
  status: CutJobClosing,
  yards: number | null,
  errorText: string | null,
  confirmed = false,
): Promise<CutCloseResult> {
  const client = serviceClient();
  if (client === null) return { job, status: job.status, error: noServiceConfigured, queued: false };
  try {
    const closed = await client.jobs.finish(job.id, status, yards, errorText, confirmed);
    log.info("cut job closed", { job: job.id, status, confirmed });
    return { job: closed, status: closed.status, error: null, queued: false };
  } catch (thrown) {
    const error = recordFailure(thrown);
    if (waitsInOutbox(error)) {
      enqueueOutbox({ kind: "finishJob", jobId: job.id, status, materialUsedYd: yards, errorText, confirmed });
      return { job, status: `queued to close as ${status}`, error: null, queued: true };
    }
    const view = reportFailure(error, closingCutAction);
    return { job, status: job.status, error: view.text, queued: false };
  }
}
