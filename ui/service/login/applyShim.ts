// Stand-ins for the shop application calls until they land here.
import { ZeftError } from "../../foundation/errors";
import { serviceClient } from "../client";

export function applicationsAvailable(): boolean {
  return serviceClient()?.apply !== undefined;
}

export async function checkApplication(referenceCode: string): Promise<Record<string, unknown>> {
  const client = serviceClient();
  if (!client) throw new ZeftError("ZEFT_UNCONFIGURED", "applications are not available in this build");
  return client.apply.status(referenceCode);
}
