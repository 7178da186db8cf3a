// Every visible text is written in English at the place where it is shown and
// passed through `translate` when it is shown. The English text is the key of
// the Russian dictionary; the language is decided once, when the page loads.
import { ruDictionary, type PluralForms } from "./ruDictionary";

export type Language = "ru" | "en";
export type TextVars = Readonly<Record<string, string | number>>;
export type PluralForm = "one" | "few" | "many";

/** Whether this build honours a stored choice of English. Off: the interface is Russian. */
export const englishAllowed = false;

export const languageStorageKey = "zeft.lang.v1";

const placeholderPattern = /\{([A-Za-z0-9_]+)\}/g;

/** Replaces each `{word}` whose word is among `vars`, in one pass; inserted values are never expanded again. */
export function fillPlaceholders(text: string, vars?: TextVars): string {
  if (!vars) return text;
  return text.replace(placeholderPattern, (whole, word: string) =>
    Object.prototype.hasOwnProperty.call(vars, word) ? String(vars[word]) : whole,
  );
}

/** The Russian plural form for a count: the count is truncated toward zero first. */
export function ruPluralForm(count: unknown): PluralForm {
  if (typeof count !== "number" || !Number.isFinite(count)) return "many";
  const n = Math.trunc(Math.abs(count));
  const lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 14) return "many";
  const last = n % 10;
  if (last === 1) return "one";
  if (last >= 2 && last <= 4) return "few";
  return "many";
}

/** The stored choice, as this build honours it. Anything unreadable means Russian. */
export function readLanguage(): Language {
  try {
    const raw = globalThis.localStorage?.getItem(languageStorageKey);
    if (raw === null || raw === undefined) return "ru";
    const parsed: unknown = JSON.parse(raw);
    if (parsed !== null && typeof parsed === "object" && !Array.isArray(parsed)) {
      const lang = (parsed as { lang?: unknown }).lang;
      if (lang === "en") return englishAllowed ? "en" : "ru";
    }
    return "ru";
  } catch {
    return "ru";
  }
}

function startLanguage(): Language {
  let hasStorage = false;
  try {
    hasStorage = typeof globalThis.localStorage !== "undefined" && globalThis.localStorage !== null;
  } catch {
    hasStorage = false;
  }
  const lang = hasStorage ? readLanguage() : "ru";
  if (typeof document !== "undefined" && document.documentElement) document.documentElement.lang = lang;
  return lang;
}

const language: Language = startLanguage();
const listeners = new Set<() => void>();

export function currentLanguage(): Language {
  return language;
}

/**
 * A number as the operator reads it: with `decimals` digits after the point
 * when given, else as it stands, and the decimal comma in Russian.
 */
export function decimalText(value: number, decimals?: number, lang: Language = language): string {
  const text = decimals === undefined ? String(value) : value.toFixed(decimals);
  return lang === "ru" ? text.replace(".", ",") : text;
}

/** Nothing changes the language during a run, but screens subscribe so that a change would redraw them. */
export function subscribeLanguage(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function isPlural(entry: string | PluralForms): entry is PluralForms {
  return typeof entry !== "string";
}

/**
 * Translates a text whose English source is also used elsewhere with another
 * meaning: the entry keyed "<context>\u0004<text>" wins, else the plain one.
 */
export function translateIn(context: string, text: string, vars?: TextVars): string {
  if (language === "en") return fillPlaceholders(text, vars);
  return ruDictionary.has(`${context}\u0004${text}`) ? translate(`${context}\u0004${text}`, vars) : translate(text, vars);
}

export function translate(text: string, vars?: TextVars): string {
  if (language === "en") return fillPlaceholders(text, vars);
  const entry = ruDictionary.get(text);
  if (entry === undefined) return fillPlaceholders(text, vars);
  if (!isPlural(entry)) return fillPlaceholders(entry, vars);
  const n = vars?.n;
  const count = typeof n === "number" ? n : 0;
  return fillPlaceholders(entry[ruPluralForm(count)], vars);
}
