// @vitest-environment node
import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it, vi } from "vitest";
import { legalDocumentCodes, legalDocumentTitle, loadLegalText } from "./documents";

const textOf = (code: string) => readFileSync(new URL(`./texts/${code}.md`, import.meta.url), "utf8");

afterEach(() => {
  vi.doUnmock("./texts/privacy.md?raw");
  vi.resetModules();
});

describe("document codes and texts", () => {
  it.each([
    ["eula", "Terms of Service and Licence Agreement"],
    ["privacy", "Privacy Policy — the document"],
    ["terms_of_sale", "Terms of Sale"],
    ["terms", "Terms of Service and Licence Agreement"],
    ["", "Terms of Service and Licence Agreement"],
    ["toString", "Terms of Service and Licence Agreement"],
  ])("the reader title of %j is %j", (code, title) => {
    expect(legalDocumentTitle(code)).toBe(title);
  });

  it("loads each text unchanged, the same text on every call, and nothing for an unknown code", async () => {
    for (const code of legalDocumentCodes) {
      const first = await loadLegalText(code);
      expect(first).toBe(textOf(code));
      await expect(loadLegalText(code)).resolves.toBe(first);
    }
    await expect(loadLegalText("terms")).resolves.toBeUndefined();
    await expect(loadLegalText("constructor")).resolves.toBeUndefined();
  });

  it("throws a failed load, and tries again on the next call", async () => {
    let attempts = 0;
    vi.doMock("./texts/privacy.md?raw", () => {
      attempts += 1;
      if (attempts === 1) throw new Error("chunk missing");
      return { default: "second try" };
    });
    const fresh = await import("./documents");
    await expect(fresh.loadLegalText("privacy")).rejects.toThrow();
    await expect(fresh.loadLegalText("privacy")).resolves.toBe("second try");
    expect(attempts).toBe(2);
  });
});

describe("the shape of the texts", () => {
  it.each([
    ["eula", 18],
    ["privacy", 13],
    ["terms_of_sale", 15],
  ])("%s: status note first, a heading naming ZEFT Software, sections 1 to %i, clauses, lists, an italic close", (code, sections) => {
    const lines = textOf(code)
      .split("\n")
      .filter((line) => line.trim() !== "");
    expect(lines[0]).toMatch(/^> \*\*.+\*\*$/);
    expect(lines[1]).toMatch(/^# .*ZEFT Software/);
    expect(lines.filter((l) => l.startsWith("# "))).toHaveLength(1);

    const numbers = lines.filter((l) => l.startsWith("## ")).map((l) => /^## (\d+)\. \S/.exec(l)?.[1]);
    expect(numbers).toEqual(Array.from({ length: sections }, (_, i) => String(i + 1)));

    // every clause belongs to the section it sits in, and counts up from 1 there
    let section = 0;
    let clause = 0;
    for (const line of lines) {
      const head = /^## (\d+)\./.exec(line);
      if (head) {
        section = Number(head[1]);
        clause = 0;
        continue;
      }
      const numbered = /^(\d+)\.(\d+)\. /.exec(line);
      if (numbered) {
        expect(`${numbered[1]}.${numbered[2]}`).toBe(`${section}.${clause + 1}`);
        clause += 1;
      }
    }
    for (let n = 1; n <= sections; n++) expect(lines).toContainEqual(expect.stringMatching(new RegExp(`^${n}\\.1\\. `)));
    expect(lines.filter((l) => l.startsWith("- ")).length).toBeGreaterThan(0);
    expect(lines.at(-1)).toMatch(/^\*[^*].*[^*]\*$/);
    // Russian prose
    expect(lines.filter((l) => /[А-Яа-яЁё]/.test(l)).length).toBeGreaterThan(sections * 2);
  });
});
