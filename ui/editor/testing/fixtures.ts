// Small drawings and helpers shared by the editor's tests.
import { EditorEngine } from "../engine/EditorEngine";
import type { EditorCallbacks } from "../engine/types";

const ns = 'xmlns="http://www.w3.org/2000/svg"';

/** A file of ours with two parts: a navy hood triangle (width 2) and a roof square with data. */
export const twoPartFixture =
  `<svg ${ns} width="12.5in" height="2in" viewBox="100 50 1200 192" data-zeft-units-per-inch="96">` +
  `<g id="doc">` +
  `<path id="hood" d="M100 50L1300 50L1300 242Z" stroke="#000080" stroke-width="2" fill="none"` +
  ` data-paper-data='{"zeft.partName":"Hood","zeft.price":40}'/>` +
  `<path id="roof" d="M200.12345 100h96v96h-96z" stroke="#ff8080" fill="none"/>` +
  `</g></svg>`;

/** A foreign file: no marker, one square 1 in on a side at (50, 60). */
export const foreignSquare = `<svg ${ns} width="4in" height="4in" viewBox="0 0 384 384"><path id="sq" d="M50 60h96v96h-96z" stroke="#000000" fill="none"/></svg>`;

/** A file of ours at the given units per inch with the given parts' markup. */
export function ourFile(body: string, unitsPerInch = 96): string {
  return `<svg ${ns} data-zeft-units-per-inch="${unitsPerInch}">${body}</svg>`;
}

/** A squared path's markup with data (JSON) on it. */
export function square(id: string, x: number, y: number, side: number, data?: unknown, extra = 'stroke="#000000" fill="none"'): string {
  const json = data === undefined ? "" : ` data-paper-data='${JSON.stringify(data)}'`;
  return `<path id="${id}" d="M${x} ${y}h${side}v${side}h${-side}z" ${extra}${json}/>`;
}

export interface Recorder {
  callbacks: EditorCallbacks;
  status: string[];
  notices: Array<[string, string]>;
  dirty: boolean[];
  busy: Array<string | null>;
}

export function recorder(): Recorder {
  const r: Recorder = { status: [], notices: [], dirty: [], busy: [], callbacks: {} };
  r.callbacks = {
    onStatus: (t) => r.status.push(t),
    onNotice: (t, k) => r.notices.push([t, k]),
    onDirty: (d) => r.dirty.push(d),
    onBusy: (b) => r.busy.push(b),
  };
  return r;
}

export async function openEngine(text: string, r: Recorder = recorder(), size = { width: 1000, height: 800 }): Promise<EditorEngine> {
  const engine = new EditorEngine(size, r.callbacks);
  await engine.open(text);
  return engine;
}

export function part(engine: EditorEngine, name: string): paper.Item {
  const found = engine.items().find((i) => i.name === name);
  if (!found) throw new Error(`no part ${name}`);
  return found;
}

export function strokeHex(item: paper.Item): string | null {
  return item.strokeColor ? item.strokeColor.toCSS(true) : null;
}
