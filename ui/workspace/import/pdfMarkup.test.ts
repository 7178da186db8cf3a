// The PDF reader's SVG text, byte for byte: each file's whole drawing (markup,
// contours and notes) against the digest of what the reader wrote for it when
// the table was made, so a change to how the text is put together cannot
// change a single character of it.
import { createHash } from "node:crypto";
import { expect, it } from "vitest";
import { readPdf, type PdfLimits } from "./pdf";
import { flateStream, onePage, pdfFile, stream } from "./testing/pdfFixtures";

function digest(bytes: Uint8Array, limits?: PdfLimits): string {
  const drawing = readPdf(bytes, limits);
  return createHash("sha256").update(JSON.stringify(drawing)).digest("hex");
}

/** Shapes of every kind, with fractions, negatives and values that round to minus zero. */
const mixed =
  "q 1 0 0 1 72 72 cm 0 0 m 144 0 l 144 72 l 0 72 l h S Q\n" +
  "q 0.5 0 0 0.5 300 400 cm 0 0 m 100 0 l 100 100 50 150 0 100 c h f Q\n" +
  "10.123456 20.987654 m 30.5 40.25 50.75 60.125 70.0625 80.03125 c 90 100 110 120 v 130 140 150 160 y h f*\n" +
  "-0.00001 -0.00004 m 0.00004 792.00004 l -12.5 -7.25 l s\n" +
  "200 100 50 30 re 260 100 20 20 re B*\n" +
  "400 400 m 450 450 l h 470 420 l b*\n" +
  "100 600 m 200 650 l 300 600 l S 5 5 m n 1 1 m 2 2 l B b\n" +
  "0.333333333 0.666666667 m 123456.789123 0.000049 l 1e-7 -1e-7 l S\n";

/** Many curves under a scaling matrix, enough for a long text. */
function manyCurves(count: number): string {
  const lines: string[] = ["0.7 0.1 -0.1 0.7 30.5 12.25 cm"];
  for (let k = 0; k < count; k++) {
    const x = (k * 7.3) % 500;
    const y = (k * 3.1) % 700;
    lines.push(`${x} ${y} m ${x + 10.01} ${y + 5} l ${x + 20} ${y + 30.5} ${x + 5} ${y + 40} ${x} ${y + 20.125} c h ${k % 3 === 0 ? "f*" : "f"}`);
  }
  return `${lines.join("\n")}\n`;
}

const form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";

it.each([
  ["every kind of shape on a letter page", () => onePage(mixed), "ec63d6f0b33139f587f7eddacbd207fb7e66b5a0648f5bf704b8685b41ed767b"],
  ["turned a quarter, in a crop box", () => onePage(mixed, "/Rotate 90 /CropBox [10.5 20.25 600 780]"), "1bb6467c1107505c41b89b449491adee4f2f8add0d749843249bdba37f7c3e2b"],
  ["turned a half, in a fractional media box", () => onePage(mixed, "/Rotate 180 /MediaBox [-3.125 -4.5 595.276 841.89]"), "893e40aab35feba285a696d45bea580272bc9b182ad6bd5c4993aa952a4a21fd"],
  ["turned three quarters", () => onePage(mixed, "/Rotate 270"), "1912f5a9561dd79f893083ea688bccaf5eb7c1bd7437310d7ba298875db3333d"],
  [
    "a form drawn twice under its matrix, holding a nested form",
    () =>
      onePage("q 2 0 0 2 10 10 cm /A Do Q /A Do 1 1 m 9 9 l S", "/Resources << /XObject << /A 5 0 R >> >>", [
        stream(`${form} /Matrix [0 1 -1 0 100 0] /Resources << /XObject << /B 6 0 R >> >>`, "0 0 m 10 0 l 10 10 5 15 0 10 c h f /B Do"),
        flateStream(form, "q 0.25 0 0 0.25 1 2 cm 0 0 40 40 re W n 0 0 m 50 50 l S Q 3 3 m 4 4 l S"),
      ]),
    "9f71dbf27a0a08649eb9ed2b1ab786620459ba8483841a728b78d35a68cbdbf5",
  ],
  [
    "a page of two content streams, with text and an image",
    () =>
      pdfFile([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >>",
        stream("", "BT /F1 12 Tf (Hi) Tj ET 1 2 m 3 4 l"),
        flateStream("", "5 6 l S BI /W 1 /H 1 /BPC 8 /CS /G ID \x00 EI 7 8 m 9 10 l zz S"),
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
      ]),
    "b898137c39a79c616b58f1481430925dc8da68c2842b2668913d005eeea43239",
  ],
  ["twenty thousand curves", () => onePage(flateStream("", manyCurves(20_000))), "6952b322e6888e7954a4f66671a22d3ceda6536954b51704dc1b8a6b4e2dfa3d"],
  ["twenty thousand curves, cut short by the operator budget", () => onePage(flateStream("", manyCurves(20_000))), "8a2c99b953e4d6b14b3e644785266dda046cee375d59c57c6e22ef5c86e77db7", { maxDecodedBytes: 134_217_728, maxOperators: 54_321 }],
] as [string, () => Uint8Array, string, PdfLimits?][])("%s", (_label, bytes, expected, limits) => {
  expect(digest(bytes(), limits)).toBe(expected);
});
