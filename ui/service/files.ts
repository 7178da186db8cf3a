// `filesApi`, the `files` member of the ServiceClient: each group of calls
// lives in its own file and is gathered here.
import type { ServiceClient } from "./client";
import { workFilesApi } from "./records";

export function filesApi(client: ServiceClient) {
  return {
    ...workFilesApi(client),
  };
}

export type FilesApi = ReturnType<typeof filesApi>;
