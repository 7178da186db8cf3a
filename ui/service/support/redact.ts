// Takes keys, tokens and passwords out of a log before anybody sees it or it
// leaves the computer. Each form of secret is one row; a found secret is
// replaced by "[redacted:<kind>]" and counted under its kind.

export type RedactionKind = "jwt" | "supabase-key" | "stripe-key" | "github-token" | "bearer" | "query-token" | "password";

export interface RedactionPattern {
  kind: RedactionKind;
  /** Global; with a first capturing group when only the secret inside the match is replaced. */
  rule: RegExp;
  secretPart: boolean;
}

export interface RedactionResult {
  text: string;
  /** Replacements per kind, the kinds in the order they were first counted. */
  redactions: Record<string, number>;
}

/** Nothing word-like (an ASCII letter, a digit or an underscore) stands just before. */
const wordStart = "(?<![A-Za-z0-9_])";

export const redactionPatterns: readonly RedactionPattern[] = [
  // A JSON Web Token: its header always opens with the encoding of `{"`.
  { kind: "jwt", rule: new RegExp(`${wordStart}eyJ[A-Za-z0-9_-]{6,}\\.[A-Za-z0-9_-]{6,}\\.[A-Za-z0-9_-]+`, "g"), secretPart: false },
  // The hosted database service's keys: "sb", a lower-case kind, then the key.
  { kind: "supabase-key", rule: new RegExp(`${wordStart}sb[a-z_]*_[A-Za-z0-9]{16,}`, "g"), secretPart: false },
  // Stripe secret, restricted and publishable keys, live or test.
  { kind: "stripe-key", rule: new RegExp(`${wordStart}(?:sk|rk|pk)_(?:live|test)_[A-Za-z0-9]{8,}`, "g"), secretPart: false },
  // Stripe webhook signing secrets.
  { kind: "stripe-key", rule: new RegExp(`${wordStart}whsec_[A-Za-z0-9]{8,}`, "g"), secretPart: false },
  // GitHub tokens: personal access, OAuth, user-to-server, server-to-server, refresh.
  { kind: "github-token", rule: new RegExp(`${wordStart}gh[pousr]_[A-Za-z0-9]{20,}`, "g"), secretPart: false },
  // GitHub fine-grained personal access tokens.
  { kind: "github-token", rule: new RegExp(`${wordStart}github_pat_[A-Za-z0-9_]{20,}`, "g"), secretPart: false },
  { kind: "bearer", rule: new RegExp(`${wordStart}bearer\\s+([A-Za-z0-9._~+/=-]{16,})`, "gi"), secretPart: true },
  {
    kind: "query-token",
    rule: /[?&](?:apikey|api_key|access_token|refresh_token|token|key|signature|password)=([^&\s"'<>]+)/gi,
    secretPart: true,
  },
  { kind: "password", rule: new RegExp(`"?${wordStart}password"?\\s*[:=]\\s*"?([^"\\s,}]+)`, "gi"), secretPart: true },
];

export function redactionMarker(kind: string): string {
  return `[redacted:${kind}]`;
}

/** The text with every secret replaced by its kind's marker, and the counts. */
export function redactSecrets(text: string): RedactionResult {
  let current = text;
  const redactions: Record<string, number> = {};
  for (const { kind, rule, secretPart } of redactionPatterns) {
    const marker = redactionMarker(kind);
    const pattern = new RegExp(rule.source, rule.flags.includes("d") ? rule.flags : `${rule.flags}d`);
    let out = "";
    let last = 0;
    for (const match of current.matchAll(pattern)) {
      const [start, end] = secretPart ? (match.indices?.[1] ?? [0, 0]) : [match.index, match.index + match[0].length];
      if (end <= start) continue;
      out += current.slice(last, start) + marker;
      last = end;
      redactions[kind] = (redactions[kind] ?? 0) + 1;
    }
    current = out + current.slice(last);
  }
  return { text: current, redactions };
}

/** "2 × bearer, 1 × password": the counts as the dialog lists them. */
export function describeRedactions(redactions: Record<string, number>): { total: number; what: string } {
  const entries = Object.entries(redactions);
  return {
    total: entries.reduce((sum, [, n]) => sum + n, 0),
    what: entries.map(([kind, n]) => `${n} × ${kind}`).join(", "),
  };
}
