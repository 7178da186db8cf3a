// What a new user agreed to when joining with an invitation: the terms of
// service and the privacy policy, at the versions the service holds now.
import { serviceClient } from "../client";

const signupDocuments = ["eula", "privacy"] as const;

/** Records the sign-up consent for this computer; does nothing without a service. Failures are thrown. */
export async function recordSignupConsent(fingerprint: string | null): Promise<void> {
  const client = serviceClient();
  if (!client) return;
  const rows = await client.auth.legalState();
  for (const code of signupDocuments) {
    const row = rows.find((r) => r.code === code);
    if (!row) continue;
    await client.auth.acceptLegal(code, String(row.material_version ?? ""), fingerprint, "signup");
  }
}
