// A pattern opened from the server is logged as a download, or waits in the outbox.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ZeftError } from "../../foundation/errors";
import { resetServiceClientForTests, serviceClient } from "../../service/client";
import type { CatalogueEntry } from "../../service/documents/catalogue";
import { sessionStore } from "../../service/session";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { logPatternDownload } from "./downloads";
import { outboxEntries, resetOutboxForTests } from "./outbox";

const entry = (extra: Partial<CatalogueEntry> = {}) =>
  ({ id: "p1", library: "ZEFT", make: "Tesla", model: "Model 3", yearStart: 2024, yearEnd: null, area: "Hood", title: null, remote: true, imported: false, ...extra }) as CatalogueEntry;

let calls: unknown[];
let fail: ZeftError | null;

beforeEach(() => {
  localStorage.clear();
  resetOutboxForTests();
  resetServiceClientForTests({ url: "http://service.invalid", driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  calls = [];
  fail = null;
  Object.assign(serviceClient()!.jobs, {
    logDownload: vi.fn(async (input: unknown) => {
      calls.push(input);
      if (fail) throw fail;
      return { id: "d1", action: "download", status: "done" };
    }),
  });
  sessionStore.setState({ user: { id: "u1" } as never, fingerprint: "this-computer" });
});

afterEach(() => {
  resetOutboxForTests();
  resetServiceClientForTests(null);
  sessionStore.setState({ user: null });
});

describe("a pattern opened from the server", () => {
  it("is logged as a download with its file, library and pattern names", async () => {
    expect(await logPatternDownload(entry())).toBe("logged");
    expect(calls).toEqual([{ filename: "TESLA MODEL 3 2024+ HOOD.svg", fingerprint: "this-computer", libraryName: "ZEFT", patternName: "TESLA MODEL 3 2024+ HOOD" }]);
  });

  it("waits in the outbox while the service cannot be reached", async () => {
    fail = new ZeftError("ZEFT_OFFLINE");
    expect(await logPatternDownload(entry())).toBe("queued");
    expect(outboxEntries().map((e) => e.entry.kind)).toEqual(["logDownload"]);
  });

  it.each([
    ["a bundled pattern", entry({ remote: false })],
    ["an imported file", entry({ remote: false, imported: true })],
  ])("is not logged for %s", async (_label, e) => {
    expect(await logPatternDownload(e)).toBe("none");
    expect(calls).toEqual([]);
  });
});
