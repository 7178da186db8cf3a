// `filesApi`, the `files` member of the ServiceClient: each group of calls
// lives in its own file and is gathered here.
import type { ServiceClient } from "./calls";
import { workFilesApi } from "./records";
import { patternFilesApi } from "./patterns";
import { shareCalls } from "./shares";
import { shopProfileApi } from "./shopProfile";

export function filesApi(client: ServiceClient) {
  return {
    ...patternFilesApi(client),
    ...shareCalls(client),
    ...workFilesApi(client),
    ...shopProfileApi(client),
  };
}

export type FilesApi = ReturnType<typeof filesApi>;
