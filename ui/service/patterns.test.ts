// The pattern calls' own helpers: bytes of a text, the size and empty checks
// at their boundaries, the literal or-filter conditions, and the path lists
// procedures answer.
import { describe, expect, it } from "vitest";
import { answeredPaths, checkPatternFile, ilikeCondition, patternFileLimit, quoteOrValue, toPatternBytes } from "./patterns";

describe("pattern bytes", () => {
  it("encodes a text as UTF-8 and passes bytes through", () => {
    expect([...toPatternBytes("Ё")]).toEqual([0xd0, 0x81]);
    const bytes = new Uint8Array([1, 2]);
    expect(toPatternBytes(bytes)).toBe(bytes);
    expect([...toPatternBytes(bytes.buffer)]).toEqual([1, 2]);
  });

  it.each([
    [patternFileLimit, null],
    [patternFileLimit + 1, "That file is 32.0 MB; the limit is 32.0 MB."],
    [patternFileLimit + 104_858, "That file is 32.1 MB; the limit is 32.0 MB."],
    [0, "There is nothing to save — the document is empty."],
  ])("checks %i bytes", (size, message) => {
    const check = () => checkPatternFile({ byteLength: size } as Uint8Array);
    if (message === null) expect(check).not.toThrow();
    else expect(check).toThrow(message);
  });
});

describe("or-filter conditions", () => {
  it.each([
    ["make", "Toyota", false, 'make.ilike."Toyota"'],
    ["model", "50%", true, 'model.ilike."%50\\\\%%"'],
    ["series", "a,b)", true, 'series.ilike."%a,b)%"'],
    ["model", "x_y.z", true, 'model.ilike."%x\\\\_y.z%"'],
    ["make", 'say "hi" \\', false, 'make.ilike."say \\"hi\\" \\\\\\\\"'],
  ])("matches %s against %j literally", (column, text, anywhere, expected) => {
    expect(ilikeCondition(column, text, anywhere)).toBe(expected);
  });

  it("quotes a value with its quotes and backslashes escaped", () => {
    expect(quoteOrValue('a"b\\c')).toBe('"a\\"b\\\\c"');
  });
});

describe("answered paths", () => {
  it.each([
    ["texts", ["a/1.svg", "a/2.svg"], ["a/1.svg", "a/2.svg"]],
    ["objects under the procedure's name", [{ delete_shop_pattern: "a/1.svg" }, { other: "x" }], ["a/1.svg"]],
    ["one text", "a/1.svg", ["a/1.svg"]],
    ["nothing", null, []],
    ["empty and odd entries", ["", 3, null], []],
  ])("reads %s", (_name, answer, expected) => {
    expect(answeredPaths(answer, "delete_shop_pattern")).toEqual(expected);
  });
});
