// Texts for checking that parsing a pattern file with its long path data taken
// out and set back gives the parser's own document: name, text, and how many
// values the scan takes out (-1: the scan gives the text to the parser whole).
import { seededRandom } from "../../foundation/testing/seededRandom";
import { carKit } from "./carKit";

const ns = 'xmlns="http://www.w3.org/2000/svg"';
const long = `M0 0${" L12.5 -3e-2 c1,2 3,4 5,6".repeat(8)}z`;
const svg = (body: string, before = "") => `${before}<svg ${ns}>${body}</svg>`;

export const svgTextCases: Array<[string, string, number]> = [
  ["paths in double and single quotes", svg(`<path d="${long}"/><g><path id="b" d='${long}' stroke="#000"/></g>`), 2],
  ["spaces around the equals sign", svg(`<path d = \n "${long}" />`), 1],
  ["short values stay", svg(`<path d="M0 0L1 1"/>`), 0],
  ["line breaks and tabs in a value stay (the parser turns them into spaces)", svg(`<path d="${long}\n${long}\t"/>`), 0],
  ["references in a value stay", svg(`<path d="${long}&#x20;L1 1"/><path d="${long}&amp;"/>`), 0],
  ["other characters in a value stay", svg(`<path d="${long}\u00a0"/>`), 0],
  ["other attributes ending in d stay", svg(`<path dd="${long}" data-d="${long}" xlink:d="${long}" d="M0 0"/>`), 0],
  ["d on any element and with a prefix on the element", svg(`<svg:path xmlns:svg="http://www.w3.org/2000/svg" d="${long}"/><glyph d="${long}"/>`), 2],
  ["markup in comments, character data and text is left alone", svg(`<!-- <path d="${long}"/> --><style><![CDATA[ <path d="${long}"> ]]></style><title>&lt;path d="${long}"/></title><path d="${long}"/>`), 1],
  ["a value inside another value is left alone", svg(`<path data-x='d="${long}"' d="${long}"/>`), 1],
  ["a declaration, an instruction and a DOCTYPE", svg(`<path d="${long}"/>`, `<?xml version="1.0" encoding="UTF-8"?>\n<?pi x?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n`), 1],
  ["a DOCTYPE with entities is parsed whole", `<!DOCTYPE svg [<!ENTITY p '<path d="M0 0L1 1"/>'>]>${svg(`&p;<path d="${long}"/>`)}`, -1],
  ["an element after a taken one that the parser refuses", svg(`<path d="${long}"/><path d="${long}" d="${long}"/>`), 3],
  ["a value with markup in it", svg(`<path d="${long}"/><path d="${long}<"/>`), 1],
  ["an unfinished value", svg(`<path d="${long}"/><path d="${long}`), -1],
  ["an unfinished tag", `${svg(`<path d="${long}"/>`)}<g`, -1],
  ["an unclosed element", `<svg ${ns}><g><path d="${long}"/></svg>`, 1],
  ["a second root", `${svg(`<path d="${long}"/>`)}<svg/>`, 1],
  ["a lower-case doctype", svg(`<path d="${long}"/>`, "<!doctype svg>"), -1],
  ["an unfinished comment", svg(`<path d="${long}"/><!-- x`), -1],
  ["text that is no XML", `just ${long}`, 0],
  ["an empty text", "", 0],
];

/** A small kit's text damaged at random, `count` times: marks and breaks dropped in, pieces cut out or repeated, the text cut short. */
export function damagedKitTexts(count: number): string[] {
  const kit = carKit(8, 4, 400).text.replace("<path ", "<!-- x --><path ");
  const random = seededRandom(3);
  const at = (text: string) => Math.floor(random() * (text.length + 1));
  const marks = ["<", ">", '"', "'", "&", "&amp;", "\n", "\t", "=", "/", " ", "d=", ' d="M0 0"', "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE x [", "\u00e9"];
  const texts: string[] = [];
  for (let n = 0; n < count; n++) {
    let text = kit;
    for (let k = 1 + Math.floor(random() * 3); k > 0; k--) {
      const i = at(text);
      const j = Math.min(text.length, i + Math.floor(random() * 300));
      const choice = random();
      if (choice < 0.6) text = text.slice(0, i) + marks[Math.floor(random() * marks.length)]! + text.slice(i);
      else if (choice < 0.8) text = text.slice(0, i) + text.slice(j);
      else if (choice < 0.9) text = text.slice(0, j) + text.slice(i, j) + text.slice(j);
      else text = text.slice(0, i);
    }
    texts.push(text);
  }
  return texts;
}
