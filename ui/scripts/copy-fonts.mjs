#!/usr/bin/env node
// Copies the shipped fonts and their licence text into Vite's public folder,
// so the bundle serves them as /fonts/<file>. Fails naming every file it
// cannot find.
import { copyFileSync, existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { fontFolder, fontSources, licenceFile, licenceSource } from "./fontSources.mjs";

const copies = [...Object.entries(fontSources), [licenceFile, licenceSource]];
const missing = copies.filter(([, from]) => !existsSync(from)).map(([name, from]) => `${name} (from ${from})`);
if (missing.length > 0) {
  console.error(`copy-fonts: cannot find ${missing.join(", ")} — run scripts/bootstrap and npm install`);
  process.exit(1);
}
mkdirSync(fontFolder, { recursive: true });
for (const [name, from] of copies) copyFileSync(from, join(fontFolder, name));
