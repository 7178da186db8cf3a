// The head of a diagnostic report, and the size texts the Diagnostics dialog shows.

export interface ReportFacts {
  appVersion: string | null;
  platform: string | null;
  arch: string | null;
  hostname: string | null;
  fingerprint: string | null;
  shopName: string | null;
  note: string;
}

const labelWidth = 12;

const given = (value: string | null | undefined): value is string => typeof value === "string" && value !== "";

/** The report's head; the log text is appended to it directly. */
export function diagnosticReportHeader(facts: ReportFacts, now: Date): string {
  const platform = given(facts.platform) ? (given(facts.arch) ? `${facts.platform} ${facts.arch}` : facts.platform) : null;
  const rows: Array<[string, string | null]> = [
    ["app", facts.appVersion],
    ["platform", platform],
    ["machine", facts.hostname],
    ["fingerprint", facts.fingerprint],
    ["shop", facts.shopName],
    ["reported", now.toISOString()],
  ];
  const lines = rows.filter((row): row is [string, string] => given(row[1])).map(([label, value]) => label.padEnd(labelWidth) + value);
  let head = `ZEFT Software — diagnostic report\n${lines.join("\n")}\n`;
  const note = (facts.note ?? "").trim();
  if (note !== "") head += `\nwhat happened\n${note}\n`;
  return `${head}\n---- log ----\n`;
}

/** Bytes below 1 KB, whole kilobytes below 1 MB, megabytes with one decimal above; halves go up. */
export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${Math.round(n / 1024)} KB`;
  return `${(Math.round((n / 1048576) * 10) / 10).toFixed(1)} MB`;
}
