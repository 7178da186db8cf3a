// @vitest-environment node
import paper from "paper";
import { beforeAll, describe, expect, it } from "vitest";
import { partData, type DataField } from "./partData";

beforeAll(() => {
  new paper.PaperScope().setup(new paper.Size(10, 10));
});

const item = (data: Record<string, unknown>) => {
  const path = new paper.Path({ insert: false });
  path.data = JSON.parse(JSON.stringify(data));
  return path;
};

const spec = { text: "AB", fontId: "sans", size: 96, tracking: 0, lineSpacing: 1.2, align: "center" };

describe("reading part data", () => {
  const table: Array<[string, DataField<unknown>, unknown, unknown]> = [
    ["a price", partData.price, 12.5, 12.5],
    ["a price in text", partData.price, "12", null],
    ["a name with blanks", partData.partName, "  Hood ", "Hood"],
    ["an empty name", partData.partName, "   ", null],
    ["negative hours", partData.hours, -1, null],
    ["zero markup", partData.markup, 0, 0],
    ["level 4", partData.level, 4, 4],
    ["level 0", partData.level, 0, null],
    ["inQuote false", partData.inQuote, false, null],
    ["copied true", partData.copied, true, true],
    ["a nest origin", partData.nestFrom, { x: 1, y: 2, a: 90 }, { x: 1, y: 2, a: 90 }],
    ["a nest origin without its angle", partData.nestFrom, { x: 1, y: 2 }, null],
    ["a drawn shape", partData.shape, "star", "star"],
    ["an unknown shape", partData.shape, "blob", null],
    ["a generated weed border", partData.generated, "weed-border", "weed-border"],
    ["live text", partData.text, spec, spec],
    ["live text with an unknown alignment", partData.text, { ...spec, align: "justify" }, null],
    ["a job record", partData.job, { mode: "quote" }, { mode: "quote" }],
    ["a job that is a list", partData.job, [1], null],
    ["a wrap without allowances", partData.wrap, { base: "M0 0", evenOdd: true }, null],
    ["ghosts that are not a list", partData.ghost, "M0 0", null],
  ];
  it.each(table)("%s", (_name, field, stored, read) => {
    const target = item({ [field.key]: stored });
    expect(field.read(target)).toEqual(read);
    expect(target.data[field.key]).toEqual(stored);
  });

  it("writes trimmed names and removes a key for an empty name or null", () => {
    const target = item({});
    partData.partName.write(target, "  Door ");
    expect(target.data["zeft.partName"]).toBe("Door");
    partData.partName.write(target, "  ");
    expect("zeft.partName" in target.data).toBe(false);
    partData.price.write(target, 3);
    partData.price.write(target, null);
    expect(target.data).toEqual({});
  });
});
