// Parsing a pattern file's text as XML in a fraction of the time. The XML
// parser spends nearly all of its time on long path data values, character by
// character, while setting the same value on the parsed element costs next to
// nothing. So long `d` values of plain characters are taken out of the text
// before it is parsed and set back on their elements after; the document is
// the one the whole text gives. Whatever the scan here does not follow, or a
// parse that does not come out as expected, goes to the parser whole.

/** Values shorter than this are left in the text: taking them out saves nothing. */
const shortestTaken = 128;
/** Values this long stay in the text, so the parser's own length limits keep applying. */
const longestTaken = 1_000_000;

interface Taken {
  /** The element's place among all elements in document order. */
  element: number;
  value: string;
}

interface ScannedText {
  text: string;
  taken: Taken[];
  elements: number;
}

const enum Code {
  tab = 9,
  lineFeed = 10,
  carriageReturn = 13,
  space = 32,
  doubleQuote = 34,
  singleQuote = 39,
  slash = 47,
  equals = 61,
  greaterThan = 62,
  question = 63,
  bang = 33,
  openBracket = 91,
}

function isSpace(code: number): boolean {
  return code === Code.space || code === Code.tab || code === Code.lineFeed || code === Code.carriageReturn;
}

/** A character that may read otherwise in the document than in the text: anything but printable ASCII, a reference, markup. */
const notPlain = /[^\x20-\x25\x27-\x3b\x3d-\x7e]/g;

/** The value reads the same in the text and in the document. */
function isPlain(text: string, from: number, to: number): boolean {
  notPlain.lastIndex = from;
  const found = notPlain.exec(text);
  return found === null || found.index >= to;
}

/** The index after a DOCTYPE starting at `from`, or -1 when it is unfinished or has an internal subset (entities may add markup). */
function afterDoctype(text: string, from: number): number {
  for (let i = from; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === Code.doubleQuote || code === Code.singleQuote) {
      const close = text.indexOf(text[i]!, i + 1);
      if (close < 0) return -1;
      i = close;
    } else if (code === Code.openBracket) {
      return -1;
    } else if (code === Code.greaterThan) {
      return i + 1;
    }
  }
  return -1;
}

/**
 * The text with its long plain `d` values emptied, the values taken and the
 * number of start tags; null when the text holds anything the scan does not follow.
 */
export function takePathValues(text: string): ScannedText | null {
  const pieces: string[] = [];
  const taken: Taken[] = [];
  const length = text.length;
  let copied = 0;
  let elements = 0;
  let i = 0;
  for (;;) {
    const open = text.indexOf("<", i);
    if (open < 0) break;
    const next = text.charCodeAt(open + 1);
    if (next === Code.bang) {
      let end = -1;
      if (text.startsWith("<!--", open)) {
        const close = text.indexOf("-->", open + 4);
        if (close >= 0) end = close + 3;
      } else if (text.startsWith("<![CDATA[", open)) {
        const close = text.indexOf("]]>", open + 9);
        if (close >= 0) end = close + 3;
      } else if (text.startsWith("<!DOCTYPE", open)) {
        end = afterDoctype(text, open + 9);
      }
      if (end < 0) return null;
      i = end;
      continue;
    }
    if (next === Code.question) {
      const end = text.indexOf("?>", open + 2);
      if (end < 0) return null;
      i = end + 2;
      continue;
    }
    if (next === Code.slash) {
      const end = text.indexOf(">", open + 2);
      if (end < 0) return null;
      i = end + 1;
      continue;
    }
    // A start tag: its name, then name="value" pairs up to ">" or "/>".
    let j = open + 1;
    while (j < length) {
      const code = text.charCodeAt(j);
      if (isSpace(code) || code === Code.slash || code === Code.greaterThan) break;
      j++;
    }
    if (j === open + 1) return null;
    const element = elements++;
    for (;;) {
      while (j < length && isSpace(text.charCodeAt(j))) j++;
      if (j >= length) return null;
      const code = text.charCodeAt(j);
      if (code === Code.greaterThan) {
        j++;
        break;
      }
      if (code === Code.slash) {
        if (text.charCodeAt(j + 1) !== Code.greaterThan) return null;
        j += 2;
        break;
      }
      const nameStart = j;
      while (j < length) {
        const c = text.charCodeAt(j);
        if (isSpace(c) || c === Code.equals || c === Code.slash || c === Code.greaterThan) break;
        j++;
      }
      const nameEnd = j;
      if (nameEnd === nameStart) return null;
      while (j < length && isSpace(text.charCodeAt(j))) j++;
      if (text.charCodeAt(j) !== Code.equals) return null;
      j++;
      while (j < length && isSpace(text.charCodeAt(j))) j++;
      const quote = text.charCodeAt(j);
      if (quote !== Code.doubleQuote && quote !== Code.singleQuote) return null;
      const close = text.indexOf(text[j]!, j + 1);
      if (close < 0) return null;
      const size = close - j - 1;
      if (
        nameEnd - nameStart === 1 &&
        text.charCodeAt(nameStart) === 100 &&
        size >= shortestTaken &&
        size <= longestTaken &&
        isPlain(text, j + 1, close)
      ) {
        pieces.push(text.slice(copied, j + 1));
        taken.push({ element, value: text.slice(j + 1, close) });
        copied = close;
      }
      j = close + 1;
    }
    i = j;
  }
  pieces.push(text.slice(copied));
  return { text: pieces.join(""), taken, elements };
}

/** Sets the taken values back; false when the document is not the one the scan expected. */
function putBack(doc: Document, scanned: ScannedText): boolean {
  if (doc.getElementsByTagName("parsererror").length > 0) return false;
  const all = doc.getElementsByTagName("*");
  if (all.length !== scanned.elements) return false;
  const targets: Element[] = [];
  for (const { element } of scanned.taken) {
    const target = all[element];
    const attribute = target?.getAttributeNode("d");
    if (!target || !attribute || attribute.namespaceURI !== null || attribute.value !== "") return false;
    targets.push(target);
  }
  scanned.taken.forEach(({ value }, k) => targets[k]!.setAttribute("d", value));
  return true;
}

/** The document `parser` makes of `text` as SVG, made faster for long path data. */
export function parseSvgText(parser: DOMParser, text: string): Document {
  const scanned = text.length >= shortestTaken ? takePathValues(text) : null;
  if (scanned !== null && scanned.taken.length > 0) {
    let doc: Document | null = null;
    try {
      doc = parser.parseFromString(scanned.text, "image/svg+xml");
    } catch {
      doc = null;
    }
    if (doc !== null && putBack(doc, scanned)) return doc;
  }
  return parser.parseFromString(text, "image/svg+xml");
}
