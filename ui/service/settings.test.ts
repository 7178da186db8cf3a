import { describe, expect, it, vi } from "vitest";
import { localGatewayGlobalName, shellGateway } from "./settings";

const shellForm = { writable: false, configurable: false, enumerable: false };

describe("the gateway the desktop shell hands to this run", () => {
  it.each([
    ["the shell's form", { value: "http://127.0.0.1:5000", ...shellForm }, "http://127.0.0.1:5000"],
    ["a writable value", { value: "http://127.0.0.1:5000", writable: true, configurable: false }, null],
    ["a configurable value", { value: "http://127.0.0.1:5000", writable: false, configurable: true }, null],
    ["a getter", { get: () => "http://127.0.0.1:5000", configurable: false }, null],
    ["an empty text", { value: "", ...shellForm }, null],
    ["not a text", { value: { url: "http://127.0.0.1:5000" }, ...shellForm }, null],
  ] as const)("%s", (_, descriptor, expected) => {
    const scope = {};
    Object.defineProperty(scope, localGatewayGlobalName, descriptor);
    expect(shellGateway(scope)).toBe(expected);
  });

  it("an assignment by a page script does not count", () => {
    const scope: Record<string, unknown> = {};
    scope[localGatewayGlobalName] = "http://127.0.0.1:5000";
    expect(shellGateway(scope)).toBeNull();
    expect(shellGateway({})).toBeNull();
  });

  it("is read before the build's address when the settings load, and stays", async () => {
    Object.defineProperty(globalThis, localGatewayGlobalName, { value: "http://127.0.0.1:4567", ...shellForm });
    vi.resetModules();
    const settings = await import("./settings");
    expect(settings.gatewayUrl).toBe("http://127.0.0.1:4567");
    expect(() => {
      (globalThis as Record<string, unknown>)[localGatewayGlobalName] = "http://evil.test";
    }).toThrow(TypeError);
    expect(settings.shellGateway()).toBe("http://127.0.0.1:4567");
  });
});
