import { describe, expect, it } from "vitest";
import { reasonText } from "./index";

class Odd {
  toString(): string {
    return "odd thing";
  }
}

describe("reasonText", () => {
  it.each([
    ["a text", " x ", "x"],
    ["a blank text", "   ", "no reason given"],
    ["an error", new Error(" y "), "y"],
    ["an error without a message", new Error(""), "Error"],
    ["an object's text message", { message: " z ", code: 5 }, "z"],
    ["an object whose message is not a text", { message: 42 }, '{"message":42}'],
    ["an object", { code: 1 }, '{"code":1}'],
    ["an empty object", {}, "no reason given"],
    ["null", null, "no reason given"],
    ["undefined", undefined, "no reason given"],
    ["a number", 7, "7"],
    ["a list", [1, "a"], '[1,"a"]'],
    ["an object with its own string form", new Odd(), "odd thing"],
    ["a map (JSON {})", new Map([["a", 1]]), "no reason given"],
  ])("reads %s", (_name, thrown, expected) => {
    expect(reasonText(thrown)).toBe(expected);
  });

  it("reads an object that cannot be written as JSON by its string form", () => {
    const loop: Record<string, unknown> = { toString: () => "a loop" };
    loop.self = loop;
    expect(reasonText(loop)).toBe("a loop");
  });
});
