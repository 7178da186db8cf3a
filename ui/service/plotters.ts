// The plotter driver catalogue and the plotter check-in (`plottersApi`), as
// the plotter set-up and the check-in loop use them.
import { ZeftError, toZeftError } from "../foundation/errors";
import type { ServiceClient } from "./calls";
import { listOrEmpty, rpcData } from "./answers";

export const driverBucket = "plot-drivers";

/** One driver file the maker publishes. */
export interface DriverCatalogueEntry {
  id: string;
  revision: number;
  minAppVersion: string;
  /** Where the file is in "plot-drivers". */
  storagePath: string;
  /** The file's SHA-256 as hexadecimal text. */
  sha256: string;
}

/** A command of the maker's back office: its id, its kind and its own data. */
export interface RemotePlotterCommand {
  id: string;
  kind: string;
  [key: string]: unknown;
}

export function plottersApi(client: ServiceClient) {
  return {
    async catalogue(): Promise<DriverCatalogueEntry[]> {
      return listOrEmpty<DriverCatalogueEntry>(await rpcData(client, "plot_driver_catalogue"));
    },

    /** The driver file at the entry's storage path, as text. */
    async download(path: string): Promise<string> {
      const answer = await client.driver.storage.from(driverBucket).download(path);
      if (answer.error) throw toZeftError(answer.error);
      if (!answer.data) throw new ZeftError("ZEFT_NOT_FOUND");
      return answer.data.text();
    },

    /** Reports this computer's plotters; answers the commands waiting for it (none when the answer is not a list). */
    async checkIn(fingerprint: string, report: unknown): Promise<RemotePlotterCommand[]> {
      return listOrEmpty<RemotePlotterCommand>(await rpcData(client, "plotter_check_in", { p_fingerprint: fingerprint, p_report: report }));
    },

    async commandDone(id: string, ok: boolean, result: unknown): Promise<void> {
      await rpcData(client, "plotter_command_done", { p_id: id, p_ok: ok, p_result: result });
    },
  };
}

export type PlottersApi = ReturnType<typeof plottersApi>;
