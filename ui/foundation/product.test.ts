import { describe, expect, it } from "vitest";
import { productName, productVersion } from "./product";

describe("product identity", () => {
  it("matches the compiled-in configuration", () => {
    expect(productName).toBe("ZEFT Software");
    expect(productVersion).toMatch(/^\d+\.\d+\.\d+$/);
  });
});
