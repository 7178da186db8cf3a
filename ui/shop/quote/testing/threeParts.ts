// The three-part drawing the quote dialogs are tested on: a hood 10 × 20 in,
// a roof 2 × 3 in and a door 4 × 2 in, in a file of ours at 96 units per inch.
import type { EditorEngine } from "../../../editor/engine/EditorEngine";
import { openEngine, ourFile } from "../../../editor/testing/fixtures";

const rect = (id: string, x: number, y: number, w: number, h: number) =>
  `<path id="${id}" d="M${x} ${y}h${w}v${h}h${-w}z" stroke="#000000" fill="none"/>`;

export const threePartSvg = ourFile(rect("hood", 0, 0, 960, 1920) + rect("roof", 1100, 0, 192, 288) + rect("door", 1400, 0, 384, 192));

/** The drawing opened in a real engine and marked saved; its part ids by name. */
export async function openThreeParts(): Promise<{ engine: EditorEngine; ids: { hood: string; roof: string; door: string } }> {
  const engine = await openEngine(threePartSvg);
  engine.markSaved();
  const id = (name: string) => {
    const item = engine.items().find((i) => i.name === name);
    if (!item) throw new Error(`no part ${name}`);
    return String(item.id);
  };
  return { engine, ids: { hood: id("hood"), roof: id("roof"), door: id("door") } };
}
