// The three legal documents that travel inside the program: their codes, the
// reader's titles and their texts. Each text is its own chunk of the bundle,
// fetched on first use and kept for the rest of the page's life.

export type LegalDocumentCode = "eula" | "privacy" | "terms_of_sale";

export const legalDocumentCodes: readonly LegalDocumentCode[] = ["eula", "privacy", "terms_of_sale"];

const readerTitles: Record<LegalDocumentCode, string> = {
  eula: "Terms of Service and Licence Agreement",
  privacy: "Privacy Policy — the document",
  terms_of_sale: "Terms of Sale",
};

function isDocumentCode(code: string): code is LegalDocumentCode {
  return Object.prototype.hasOwnProperty.call(readerTitles, code);
}

/** The reader's title (English source text) for a code; an unknown code gets the terms of service's. */
export function legalDocumentTitle(code: string): string {
  return isDocumentCode(code) ? readerTitles[code] : readerTitles.eula;
}

// One dynamic import per text, written out so that the bundler makes each its own chunk.
const textLoaders: Record<LegalDocumentCode, () => Promise<{ default: string }>> = {
  eula: () => import("./texts/eula.md?raw"),
  privacy: () => import("./texts/privacy.md?raw"),
  terms_of_sale: () => import("./texts/terms_of_sale.md?raw"),
};

const loaded = new Map<LegalDocumentCode, Promise<string>>();

/**
 * The document's text, exactly as written (Markdown, shown unrendered); nothing
 * for a code without a text in the program. A failed load is thrown, and the
 * next call tries again.
 */
export function loadLegalText(code: string): Promise<string | undefined> {
  if (!isDocumentCode(code)) return Promise.resolve(undefined);
  let text = loaded.get(code);
  if (!text) {
    text = textLoaders[code]().then((module) => module.default);
    loaded.set(code, text);
    text.catch(() => {
      if (loaded.get(code) === text) loaded.delete(code);
    });
  }
  return text;
}
