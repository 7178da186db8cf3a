import { describe, expect, it } from "vitest";
import { importFile } from "./importFile";
import { sniffImportFormat } from "./sniff";
import { ascii, expectRefusal, refusal, shown } from "./testing/importTexts";

function utf16(text: string, order: "le" | "be", bom: boolean): Uint8Array {
  const out: number[] = bom ? (order === "le" ? [0xff, 0xfe] : [0xfe, 0xff]) : [];
  for (const ch of text) {
    const c = ch.charCodeAt(0);
    if (order === "le") out.push(c & 0xff, c >> 8);
    else out.push(c >> 8, c & 0xff);
  }
  return Uint8Array.from(out);
}

const dosEps = Uint8Array.from([0xc5, 0xd0, 0xd3, 0xc6, 0x20, 0, 0, 0, 0x10, 0, 0, 0]);

describe("sniffImportFormat", () => {
  const cases: ReadonlyArray<readonly [string, Uint8Array, string, string | null]> = [
    ["a PDF under an .svg name", ascii("junk\n%PDF-1.7\n"), "drawing.svg", "pdf"],
    ["%PDF- past the first kilobyte", ascii(" ".repeat(1024) + "%PDF-1.4"), "x.bin", null],
    ["the CadLink signature", ascii("Cadlink Version 6.1\r\n\x1a"), "x.bin", "cwe"],
    ["the signature in other case after its first letter", ascii("CADLINK VERSION 6.1"), "x.bin", "cwe"],
    ["the signature with a small first letter", ascii("cadlink Version 6.1"), "x.bin", null],
    ["the signature ahead of a PDF header", ascii("%PDF-1.4 Cadlink Version"), "x.pdf", "cwe"],
    ["svg in UTF-16LE with a byte-order mark", utf16('<svg xmlns="http://www.w3.org/2000/svg">', "le", true), "x", "svg"],
    ["svg in UTF-16LE without a mark", utf16("<svg>", "le", false), "x", "svg"],
    ["svg in UTF-16BE with a byte-order mark", utf16("<svg >", "be", true), "x", "svg"],
    ["svg in UTF-16BE without a mark", utf16("<svg>", "be", false), "x", "svg"],
    ["a prefixed svg tag in capitals", ascii("<S:SVG xmlns:s='x'>"), "x", "svg"],
    ["an XML prolog naming svg", ascii('<?xml version="1.0"?>\n<!DOCTYPE SVG>'), "x", "svg"],
    ["<svgx is no svg tag", ascii("<svgx>"), "x", null],
    ["a DOS EPS header", dosEps, "x", "eps"],
    ["four DOS header bytes alone", dosEps.subarray(0, 4), "x", null],
    ["a %!PS header", ascii("%!PS-Adobe-3.0 EPSF-3.0\n"), "x", "eps"],
    ["PD with a negative number", ascii("PD-5,10;"), "x", "hpgl"],
    ["IN; at the start", ascii("IN;"), "x", "hpgl"],
    ["DF ; after a semicolon", ascii("XX;DF ;"), "x", "hpgl"],
    ["BP inside a word", ascii("ABP;"), "x", null],
    ["PU without a digit", ascii("PU;"), "x", null],
    [".ai by its extension", ascii("nothing"), "logo.AI", "eps"],
    [".plt by its extension", ascii("nothing"), "a.Plt", "hpgl"],
    [".hgl by its extension", ascii("nothing"), "a.hgl", "hpgl"],
    [".cdl by its extension", ascii("nothing"), "a.cdl", "cwe"],
    [".pdf by its extension", ascii("nothing"), "a.PDF", "pdf"],
    [".svg by its extension", ascii("nothing"), "a.svg", "svg"],
    ["no sign and no known extension", ascii("nothing"), "a.txt", null],
  ];
  it.each(cases)("%s", (_label, bytes, name, want) => {
    expect(sniffImportFormat(bytes, name)).toBe(want);
  });
});

describe("importFile refusals before any reader", () => {
  it("a file of zero bytes is empty, named in the detail", () => {
    const error = refusal(() => importFile(new Uint8Array(0), "wing.plt"));
    expect([error.message, error.detail]).toEqual([shown("That file is empty."), "wing.plt"]);
  });

  it("bytes nothing recognises are not a file this program reads", () => {
    expectRefusal(
      () => importFile(ascii("hello"), "notes.txt"),
      "This file is not one this program can read.",
      "It can read SVG, PDF, EPS, HP-GL plotter and SignLab files (.svg, .pdf, .eps, .ai, .plt, .cwe, .cdl).",
    );
  });
});
