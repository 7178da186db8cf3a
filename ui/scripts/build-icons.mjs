#!/usr/bin/env node
// Writes the four state pictures of every toolbar icon into Vite's public
// folder: <stem>-1.svg normal, -2 under the pointer, -3 pressed, -4 disabled.
// Vite copies them unhashed, so the bundle serves them as /assets/<stem>-N.svg.
import { mkdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { iconShapes } from "../workspace/commands/iconShapes.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const iconFolder = join(here, "..", "public", "assets");

// Mid tones that read on both the dark and the light ground.
const states = [
  { n: 1, stroke: "#6f8f9e", fill: "none", opacity: 1 },
  { n: 2, stroke: "#2e9bd6", fill: "none", opacity: 1 },
  { n: 3, stroke: "#d98a2b", fill: "#d98a2b22", opacity: 1 },
  { n: 4, stroke: "#8a8f92", fill: "none", opacity: 0.45 },
];

export function iconSvg(inner, state) {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24" ` +
    `fill="${state.fill}" stroke="${state.stroke}" stroke-width="1.6" stroke-linecap="round" ` +
    `stroke-linejoin="round" opacity="${state.opacity}">` +
    `<style>.f{fill:${state.stroke};stroke:none}</style>${inner}</svg>\n`
  );
}

export function buildIcons(folder = iconFolder) {
  mkdirSync(folder, { recursive: true });
  let written = 0;
  for (const [stem, inner] of Object.entries(iconShapes)) {
    for (const state of states) {
      const file = join(folder, `${stem}-${state.n}.svg`);
      const text = iconSvg(inner, state);
      if (existsSync(file) && readFileSync(file, "utf8") === text) continue;
      writeFileSync(file, text);
      written += 1;
    }
  }
  return written;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const written = buildIcons();
  console.log(`icons: ${written} picture(s) written to ${iconFolder}`);
}
