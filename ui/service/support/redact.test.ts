import { describe, expect, it } from "vitest";
import { describeRedactions, redactSecrets } from "./redact";
import { diagnosticReportHeader, formatBytes } from "./report";

const tail20 = "abcdefghij0123456789";

describe("redactSecrets", () => {
  it.each<[string, string, string, Record<string, number>]>([
    ["a bearer token of 20 characters", `Authorization: Bearer ${tail20}`, "Authorization: Bearer [redacted:bearer]", { bearer: 1 }],
    ["a bearer token of 15 characters", "Authorization: Bearer abcdefghij01234", "Authorization: Bearer abcdefghij01234", {}],
    ["bearer in capitals", `BEARER\t${tail20}/+=~.-_`, "BEARER\t[redacted:bearer]", { bearer: 1 }],
    ["a JSON password", '{"user":"ann","password": "hunter2","x":1}', '{"user":"ann","password": "[redacted:password]","x":1}', { password: 1 }],
    ["a JSON password without blanks", '{"password":"hunter2"}', '{"password":"[redacted:password]"}', { password: 1 }],
    ["an empty JSON password", '{"password":""}', '{"password":""}', {}],
    ["a password in a query", "GET /login?password=x HTTP/1.1", "GET /login?password=[redacted:password] HTTP/1.1", { "query-token": 1, password: 1 }],
    ["a token in a query", "/cb?code=1&access_token=abc.def&state=2", "/cb?code=1&access_token=[redacted:query-token]&state=2", { "query-token": 1 }],
    ["a JSON Web Token after Bearer", "Bearer eyJhbGciOi.eyJzdWIiOi.c2ln", "Bearer [redacted:jwt]", { jwt: 1 }],
    ["a secret equal to a piece of its name", "?token=to and password=pass", "?token=[redacted:query-token] and password=[redacted:password]", { "query-token": 1, password: 1 }],
    ["a database service key", "key sb_secret_0123456789abcdefXYZ ok", "key [redacted:supabase-key] ok", { "supabase-key": 1 }],
    ["a database service key with a lettered kind", "sbp_0123456789abcdef0123", "[redacted:supabase-key]", { "supabase-key": 1 }],
    ["secret, restricted and publishable Stripe keys", "sk_live_12345678 rk_test_abcdefgh pk_test_ABCDEFGH9", "[redacted:stripe-key] [redacted:stripe-key] [redacted:stripe-key]", { "stripe-key": 3 }],
    ["a Stripe webhook secret", "whsec_abcdefgh", "[redacted:stripe-key]", { "stripe-key": 1 }],
    ["classic GitHub tokens", `ghp_${tail20} gho_${tail20} ghu_${tail20} ghs_${tail20} ghr_${tail20}`, Array(5).fill("[redacted:github-token]").join(" "), { "github-token": 5 }],
    ["a fine-grained GitHub token", `github_pat_11AB_${tail20}`, "[redacted:github-token]", { "github-token": 1 }],
    ["keys inside words, and too short", `xsk_live_12345678 sk_live_1234567 ghp_short mysb_secret_0123456789abcdef`, `xsk_live_12345678 sk_live_1234567 ghp_short mysb_secret_0123456789abcdef`, {}],
  ])("%s", (_what, text, expected, counts) => {
    const result = redactSecrets(text);
    expect(result.text).toBe(expected);
    expect(result.redactions).toEqual(counts);
  });

  it("counts kinds in the order they were first counted, row by row", () => {
    const result = redactSecrets(`password=a Bearer ${tail20} sk_live_12345678 Bearer ${tail20}`);
    expect(Object.entries(result.redactions)).toEqual([
      ["stripe-key", 1],
      ["bearer", 2],
      ["password", 1],
    ]);
    expect(describeRedactions(result.redactions)).toEqual({ total: 4, what: "1 × stripe-key, 2 × bearer, 1 × password" });
  });
});

describe("diagnosticReportHeader", () => {
  const now = new Date("2026-03-14T09:05:07.123Z");
  const facts = { appVersion: "1.0.76", platform: null, arch: null, hostname: "shop-pc", fingerprint: "fp-1", shopName: "Beta Wraps", note: "" };

  it("without a note", () => {
    expect(diagnosticReportHeader(facts, now)).toBe(
      "ZEFT Software — diagnostic report\n" +
        "app         1.0.76\n" +
        "machine     shop-pc\n" +
        "fingerprint fp-1\n" +
        "shop        Beta Wraps\n" +
        "reported    2026-03-14T09:05:07.123Z\n" +
        "\n---- log ----\n",
    );
  });

  it("with a note, a platform and an arch; blanks alone are no note", () => {
    expect(diagnosticReportHeader({ ...facts, platform: "linux", arch: "x86_64", hostname: "", shopName: null, note: "  pressed Send, froze \n" }, now)).toBe(
      "ZEFT Software — diagnostic report\n" +
        "app         1.0.76\n" +
        "platform    linux x86_64\n" +
        "fingerprint fp-1\n" +
        "reported    2026-03-14T09:05:07.123Z\n" +
        "\nwhat happened\npressed Send, froze\n" +
        "\n---- log ----\n",
    );
    expect(diagnosticReportHeader({ ...facts, platform: "linux", note: " \n\t" }, now)).not.toContain("what happened");
    expect(diagnosticReportHeader({ ...facts, platform: "linux" }, now)).toContain("\nplatform    linux\n");
  });
});

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1048575, "1024 KB"],
    [1048576, "1.0 MB"],
    [1572864, "1.5 MB"],
  ])("%d → %s", (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });
});
