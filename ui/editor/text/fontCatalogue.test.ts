// @vitest-environment node
import { parse } from "opentype.js";
import { describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import { copyrightSentence, defaultFontId, fontCatalogue, fontChoices, fontCopyrights } from "./fontCatalogue";
import { fontFileBytes } from "./testFonts";

function copyrightRecord(bytes: ArrayBuffer): string {
  const names = parse(bytes).names as { windows?: { copyright?: { en?: string } }; macintosh?: { copyright?: { en?: string } } };
  return names.windows?.copyright?.en ?? names.macintosh?.copyright?.en ?? "";
}

describe("font catalogue", () => {
  it("lists the nine fonts in order, Roboto Regular first and the default", () => {
    expect(fontCatalogue.map((f) => f.id)).toEqual([
      "roboto-regular",
      "roboto-bold",
      "roboto-condensed-regular",
      "roboto-condensed-bold",
      "permanent-marker",
      "luckiest-guy",
      "ultra",
      "special-elite",
      "yellowtail",
    ]);
    expect(defaultFontId).toBe("roboto-regular");
    expect(new Set(fontCatalogue.map((f) => f.licence))).toEqual(new Set(["Apache-2.0"]));
  });

  it("keeps each font's copyright sentence exactly as its shipped file's copyright record gives it", async () => {
    for (const entry of fontCatalogue) {
      const record = copyrightRecord(await fontFileBytes(entry.file));
      expect(copyrightSentence(record), entry.id).toBe(entry.copyright);
    }
    expect(fontCatalogue[0]!.copyright).toBe("Copyright 2011 Google Inc. All Rights Reserved. Licensed under Apache-2.0.");
    const lines = fontCopyrights().split("\n");
    expect(lines).toHaveLength(4);
    expect(new Set(lines)).toEqual(new Set(fontCatalogue.map((f) => f.copyright)));
  });

  it.each([
    ["Copyright 2011 Google Inc. All Rights Reserved.", "Copyright 2011 Google Inc. All Rights Reserved. Licensed under Apache-2.0."],
    ["(c) 2010 X. all rights reserved. Available under a licence.\rhttp://x", "(c) 2010 X. all rights reserved. Licensed under Apache-2.0."],
    ["Copyright 2020 somebody", null],
  ])("makes the copyright sentence of %j", (record, sentence) => {
    expect(copyrightSentence(record)).toBe(sentence);
  });

  it("offers the fonts as the strip's choices, only the Roboto ones with Cyrillic", () => {
    const choices = fontChoices();
    expect(choices.map((c) => c.value)).toEqual(fontCatalogue.map((f) => f.id));
    const cyrillic = translate("(Latin + Cyrillic)");
    const latin = translate("(Latin)");
    expect(choices.filter((c) => c.label.endsWith(`  ${cyrillic}`)).map((c) => c.value)).toEqual([
      "roboto-regular",
      "roboto-bold",
      "roboto-condensed-regular",
      "roboto-condensed-bold",
    ]);
    expect(choices.slice(4).every((c) => c.label.endsWith(`  ${latin}`))).toBe(true);
    expect(choices[0]!.label).toBe(`Roboto Regular  ${cyrillic}`);
  });
});
