// The operator budget bounds what the PDF reader reads of a page, not only
// what it runs: a page that inflates to tens of millions of operators is
// tokenised only as far as the budget reaches.
import { deflateSync } from "node:zlib";
import { describe, expect, it, vi } from "vitest";
import { readPdf } from "./pdf";
import { expectRefusal, shown } from "./testing/importTexts";
import { flateStream, onePage, stream } from "./testing/pdfFixtures";

const tokensRead = vi.hoisted(() => ({ count: 0 }));

vi.mock("./psTokens", async (importOriginal) => {
  const original = await importOriginal<typeof import("./psTokens")>();
  return {
    ...original,
    *psTokens(text: string, start?: number, end?: number) {
      for (const token of original.psTokens(text, start, end)) {
        tokensRead.count++;
        yield token;
      }
    },
  };
});

const unpackingNote =
  "Part of this PDF could not be unpacked, so some of the drawing may be missing. Check it against the original before cutting.";

/** A page of `count` end-path operators (`n`), deflated: paints nothing. */
function endPathsPage(count: number): Uint8Array {
  return onePage(stream("/Filter /FlateDecode", deflateSync(Buffer.from("n\n".repeat(count)))));
}

describe("the PDF operator budget while reading", () => {
  it.each([
    ["the page", 1_000],
    ["the page, with a budget of one", 1],
  ])("%s is tokenised no further than one operator past the budget", (_label, budget) => {
    tokensRead.count = 0;
    expectRefusal(
      () => readPdf(endPathsPage(200_000), { maxDecodedBytes: 1 << 22, maxOperators: budget }),
      "No artwork was found in this PDF.",
      "The page paints nothing — it may hold only live text.",
    );
    expect(tokensRead.count).toBeLessThanOrEqual(budget + 1);
  });

  it("a form drawn after most of the budget is spent is read only as far as what is left", () => {
    const form = flateStream("/Type /XObject /Subtype /Form", `0 0 m 1 1 l S ${"n ".repeat(100_000)}`);
    const bytes = onePage("0 0 m 5 5 l S 0 0 m 6 6 l S /G Do", "/Resources << /XObject << /G 5 0 R >> >>", [form]);
    tokensRead.count = 0;
    const drawing = readPdf(bytes, { maxDecodedBytes: 1 << 22, maxOperators: 20 });
    expect(tokensRead.count).toBeLessThan(100);
    expect(drawing.contours).toBe(3);
    expect(drawing.notes).toEqual([shown(unpackingNote)]);
  });

  it("shapes before the budget runs out come in exactly as before, with the note", () => {
    const bytes = onePage(`0 0 m 10 10 l S 1 1 m 2 2 l S ${"n ".repeat(50)} 5 5 m 6 6 l S`);
    const drawing = readPdf(bytes, { maxDecodedBytes: 1 << 20, maxOperators: 8 });
    expect(drawing.contours).toBe(2);
    expect(drawing.notes).toEqual([shown(unpackingNote)]);
    expect(readPdf(bytes).contours).toBe(3);
  });

  it("a small file inflating to 8 million operators stops reading at the default budget of 5 million", () => {
    const bytes = endPathsPage(8 * 1024 * 1024);
    expect(bytes.length).toBeLessThan(1 << 20);
    tokensRead.count = 0;
    expectRefusal(
      () => readPdf(bytes),
      "No artwork was found in this PDF.",
      "The page paints nothing — it may hold only live text.",
    );
    expect(tokensRead.count).toBe(5_000_001);
  }, 120_000);
});
