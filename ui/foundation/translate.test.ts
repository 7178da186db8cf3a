import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it, vi } from "vitest";
import { nativeTexts } from "../cutting/bridge/refusals";
import { ruDictionary, ruEntries } from "./ruDictionary";
import { unitContext, unitWords } from "./shownUnits";
import { currentLanguage, decimalText, fillPlaceholders, readLanguage, ruPluralForm, translate } from "./translate";

/**
 * The texts the service client shows, read from its sources: what it passes to
 * `translate` and `notify`, the actions it reports failures for, and its refusal
 * texts (a `ZeftError`'s message, or the words after a code in "ZEFT_…: words").
 * A named constant stands for the text it is set to.
 */
function serviceClientTexts(): Array<{ file: string; text: string }> {
  const root = join(dirname(fileURLToPath(import.meta.url)), "../service/");
  const sources = (dir: string): string[] =>
    readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) return entry.name === "testing" ? [] : sources(path);
      return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
    });
  const files = sources(root).map((path) => ({ file: path.slice(root.length), code: readFileSync(path, "utf8") }));
  const text = String.raw`"(?:[^"\\\n]|\\.)*"`;
  const read = (literal: string): string => JSON.parse(literal) as string;
  const constants = new Map<string, string>();
  for (const { code } of files) {
    for (const m of code.matchAll(new RegExp(String.raw`\bconst (\w+)(?:: string)? =\s*(${text})\s*;`, "g"))) constants.set(m[1]!, read(m[2]!));
  }
  // A literal, a named constant, or the two literals of a plain condition.
  const argument = String.raw`(${text}|[\w.!]+\s*\?\s*${text}\s*:\s*${text}|[A-Za-z_]\w*\b(?!\s*[.(\[?]))`;
  const places = [
    String.raw`\btranslate\(\s*${argument}`,
    String.raw`\bnotify\(\s*${argument}`,
    String.raw`\b(?:reportFailure|describeFailure)\([^,()]+,\s*${argument}`,
    String.raw`\bnew ZeftError\(\s*"ZEFT_[A-Z_]+"\s*,\s*${argument}`,
  ].map((p) => new RegExp(p, "g"));
  const found: Array<{ file: string; text: string }> = [];
  for (const { file, code } of files) {
    for (const place of places) {
      for (const m of code.matchAll(place)) {
        const arg = m[1]!;
        const literals = [...arg.matchAll(new RegExp(text, "g"))].map((l) => read(l[0]));
        if (literals.length > 0) found.push(...literals.map((t) => ({ file, text: t })));
        else if (constants.has(arg)) found.push({ file, text: constants.get(arg)! });
      }
    }
    for (const m of code.matchAll(/"ZEFT_[A-Z_]+: ((?:[^"\\\n]|\\.)+)"/g)) found.push({ file, text: read(`"${m[1]}"`) });
  }
  return found;
}

/**
 * The refusal texts the native side builds and the dialogs show: every error
 * message a command of these sources formats, read from the sources themselves.
 */
const nativeSources = ["core-plotter/src/transform/range_refusals.cpp", "src/plot/install_driver.cpp", "src/lib/directories.cpp", "src/plot/plot_calibration.cpp"];

function nativeReplyTexts(): Array<{ file: string; text: string }> {
  const root = join(dirname(fileURLToPath(import.meta.url)), "../../");
  const found: Array<{ file: string; text: string }> = [];
  for (const file of nativeSources) {
    const code = readFileSync(join(root, file), "utf8");
    // A command's error made with fmt::format("…" "…", …): its literal pieces joined.
    const made = /(?:command_error|plot_error_with_subject)\(\s*[^,()]+,\s*fmt::format\(\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)/g;
    for (const m of code.matchAll(made)) {
      const text = [...m[1]!.matchAll(/"((?:[^"\\\n]|\\.)*)"/g)].map((l) => JSON.parse(`"${l[1]}"`) as string).join("");
      if (/[a-z] [a-z]/i.test(text)) found.push({ file, text });
    }
  }
  return found;
}

const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

describe("ruPluralForm", () => {
  const table: Array<[number, string]> = [
    ...[0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 27, 28, 29, 30, 100, 111, 112, 114].map(
      (n): [number, string] => [n, "many"],
    ),
    ...[1, 21, 31, 101, 1001].map((n): [number, string] => [n, "one"]),
    ...[2, 3, 4, 22, 23, 24, 102].map((n): [number, string] => [n, "few"]),
    [1.7, "one"],
    [2.5, "few"],
    [-3, "few"],
    [-11, "many"],
    [Infinity, "many"],
    [NaN, "many"],
  ];
  it.each(table)("%s is %s", (count, form) => {
    expect(ruPluralForm(count)).toBe(form);
  });
  it("a value that is not a number is many", () => {
    expect(ruPluralForm("3")).toBe("many");
    expect(ruPluralForm(undefined)).toBe("many");
  });
});

describe("decimalText", () => {
  it.each([
    [1.4, 1, "ru", "1,4"],
    [1.4, 1, "en", "1.4"],
    [0, 1, "ru", "0,0"],
    [-2.25, 2, "ru", "-2,25"],
    [0.25, undefined, "ru", "0,25"],
    [1, undefined, "ru", "1"],
    [1234.5, 1, "ru", "1234,5"],
  ] as const)("%s to %s decimals in %s is %s", (value, decimals, lang, text) => {
    expect(decimalText(value, decimals, lang)).toBe(text);
  });
  it("follows the interface language by default", () => {
    expect(decimalText(1.5, 1)).toBe(currentLanguage() === "ru" ? "1,5" : "1.5");
  });
});

describe("translate", () => {
  it.each([
    ["Create", undefined, "Создать"],
    ["Cancel", undefined, "Отмена"],
    ["ZEFT film", undefined, "Плёнка ZEFT"],
    [" — minimum", undefined, " — минимум"],
    ["{n} part(s)", { n: 1 }, "1 деталь"],
    ["{n} part(s)", { n: 3 }, "3 детали"],
    ["{n} part(s)", { n: 11 }, "11 деталей"],
    ["{n} part(s)", { n: 21 }, "21 деталь"],
    ["{n} part(s)", { n: 0 }, "0 деталей"],
    ["{n} part(s)", undefined, "{n} деталей"],
    ["{n} part(s)", { n: "3" }, "3 деталей"],
    ["{k} of {n} part(s) in the quote", { k: 2, n: 1 }, "2 из 1 детали в расчёте"],
    ["{n} selected", { n: 2 }, "Выбрано 2"],
    ["v{n}, saved {when} — the quote is inside it", { n: 2 }, "версия 2, сохранена {when} — расчёт внутри"],
    ["No entry for {what} at {p}", { what: "this", p: 1.5 }, "No entry for this at 1.5"],
    ["Создать", undefined, "Создать"],
  ] as const)("%s %j → %s", (text, vars, expected) => {
    expect(translate(text, vars)).toBe(expected);
  });

  it("only n picks the plural form", () => {
    expect(translate("{k} of {n} part(s) in the quote", { k: 1, n: 5 })).toBe("1 из 5 деталей в расчёте");
  });

  it("does not look up names inherited from the object prototype", () => {
    expect(translate("constructor")).toBe("constructor");
    expect(translate("toString")).toBe("toString");
  });
});

describe("fillPlaceholders", () => {
  it("inserts a value with braces literally and does not expand it", () => {
    expect(fillPlaceholders("a {x} b {y}", { x: "{y}", y: "Y" })).toBe("a {y} b Y");
  });
  it("writes numbers as their shortest text and leaves unknown placeholders", () => {
    expect(fillPlaceholders("{a}/{b}/{c}/{d}", { a: 3, b: 1.5, c: 0.1 + 0.2 })).toBe("3/1.5/0.30000000000000004/{d}");
  });
  it("without variables returns the text unchanged", () => {
    expect(fillPlaceholders("{n} x")).toBe("{n} x");
  });
  it("ignores placeholder-like runs that are not words", () => {
    expect(fillPlaceholders("{a b} {} {a-b} {a}", { a: 1 })).toBe("{a b} {} {a-b} 1");
  });
});

describe("readLanguage", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    localStorage.clear();
  });
  it.each([
    [null, "ru"],
    ['{"lang":"en"}', "ru"],
    ['{"lang":"ru"}', "ru"],
    ['{"lang":"de"}', "ru"],
    ["not json", "ru"],
    ['"en"', "ru"],
    ["[]", "ru"],
    ["null", "ru"],
  ])("stored %s gives %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem("zeft.lang.v1", stored);
    expect(readLanguage()).toBe(expected);
  });
  it("a storage that throws gives Russian", () => {
    vi.stubGlobal("localStorage", {
      getItem() {
        throw new Error("denied");
      },
    });
    expect(readLanguage()).toBe("ru");
  });
  it("the page runs in Russian and says so on its root element", () => {
    expect(currentLanguage()).toBe("ru");
    expect(document.documentElement.lang).toBe("ru");
  });
});

describe("the Russian dictionary", () => {
  it("has no duplicate keys", () => {
    const seen = new Set<string>();
    const duplicates = ruEntries.map(([k]) => k).filter((k) => (seen.has(k) ? true : (seen.add(k), false)));
    expect(duplicates).toEqual([]);
    expect(ruDictionary.size).toBe(ruEntries.length);
  });

  it("gives every plural entry its three forms, and only plural keys hold {n}-counted forms", () => {
    for (const [key, value] of ruEntries) {
      if (typeof value === "string") continue;
      expect(Object.keys(value).sort(), key).toEqual(["few", "many", "one"]);
      for (const form of [value.one, value.few, value.many]) expect(typeof form, key).toBe("string");
      expect(placeholders(key), key).toContain("n");
    }
  });

  it("carries exactly each key's placeholders in every translation", () => {
    const faults: string[] = [];
    for (const [key, value] of ruEntries) {
      const want = JSON.stringify([...new Set(placeholders(key))]);
      const forms = typeof value === "string" ? [value] : [value.one, value.few, value.many];
      for (const form of forms) {
        if (JSON.stringify([...new Set(placeholders(form))]) !== want) faults.push(`${key} → ${form}`);
      }
    }
    expect(faults).toEqual([]);
  });

  it("has an entry for every text the service client shows", () => {
    const texts = serviceClientTexts();
    // The reading itself: a literal, a constant, both sides of a condition, an action and a coded refusal.
    expect(texts.map((t) => t.text)).toEqual(
      expect.arrayContaining(["Enter the reference from your confirmation screen.", "Sending your shop application", "Checking…", "Check for an answer", "A reference code is required.", "the request was filed but the server said nothing back"]),
    );
    expect(texts.filter((t) => !ruDictionary.has(t.text)).map((t) => `${t.file}: ${t.text}`)).toEqual([]);
  });

  it("has an entry for every text built in the native replies that reach the screen", () => {
    const texts = nativeReplyTexts();
    // The reading itself: the width refusal and the disk texts are among them.
    expect(texts.map((t) => t.text)).toEqual(
      expect.arrayContaining(["the job reaches {:.2f} in across and the {} cuts {:.2f} in", "the driver could not be written to {}: {}", "the calibration could not be saved: {}"]),
    );
    const listed = new Map(nativeTexts.map((t) => [t.native, t.shown]));
    expect(texts.filter((t) => !listed.has(t.text)).map((t) => `${t.file}: ${t.text}`)).toEqual([]);
    expect(texts.map((t) => listed.get(t.text)!).filter((shown) => !ruDictionary.has(shown))).toEqual([]);
    // The units the figures in them are written with.
    expect(unitWords.filter((word) => !ruDictionary.has(`${unitContext}\u0004${word}`))).toEqual([]);
  });

  it("has the Russian of every role a shop's user can have, as the service's user table allows them", () => {
    const root = join(dirname(fileURLToPath(import.meta.url)), "../../");
    const sql = readFileSync(join(root, "standin/sql/050_account.sql"), "utf8");
    const roles = [...(/users_role_check CHECK \(role IN \(([^)]*)\)\)/.exec(sql)?.[1] ?? "").matchAll(/'(\w+)'/g)].map((m) => m[1]!);
    expect(roles).toContain("owner");
    expect(roles.filter((role) => !ruDictionary.has(`role\u0004${role}`))).toEqual([]);
  });

  it("has no empty translations", () => {
    for (const [key, value] of ruEntries) {
      const forms = typeof value === "string" ? [value] : [value.one, value.few, value.many];
      for (const form of forms) expect(form.trim(), key).not.toBe("");
    }
  });
});
