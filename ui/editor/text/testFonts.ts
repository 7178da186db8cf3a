// A fetch stand-in for the tests: answers the served font addresses from the
// files the build copies them from.
import { readFile } from "node:fs/promises";
import { basename } from "node:path";
import { vi } from "vitest";
import { fontSources } from "../../scripts/fontSources.mjs";

export interface FetchStandIn {
  /** Addresses asked for, in order. */
  asked: string[];
  /** The next this many requests fail as a network error would. */
  failNext: number;
}

export function standInFetch(): FetchStandIn {
  const state: FetchStandIn = { asked: [], failNext: 0 };
  vi.stubGlobal("fetch", async (url: string) => {
    state.asked.push(url);
    if (state.failNext > 0) {
      state.failNext -= 1;
      throw new TypeError("Failed to fetch");
    }
    const source = fontSources[basename(url)];
    if (!source) return new Response("not found", { status: 404 });
    const bytes = await readFile(source);
    return new Response(bytes);
  });
  return state;
}

export async function fontFileBytes(file: string): Promise<ArrayBuffer> {
  const bytes = await readFile(fontSources[file]!);
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}
