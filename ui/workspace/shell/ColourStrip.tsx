// The colour strip under the canvas: "∅" and the part colours. A left click
// paints the selected parts' fill while the fill is shown, else their line; a
// right click always paints the line. The colours only tell parts apart on
// screen: the saved file and the plotter never see them.
import type { MouseEvent, ReactElement } from "react";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";

/** Paints the selection by the strip's rule: the fill on a left click while the fill shows, otherwise the line. */
export function paintPart(engine: EditorEngine, colour: string | null, button: "left" | "right", fillShown: boolean): void {
  if (button === "left" && fillShown) engine.setPartFillColour(colour);
  else engine.setPartColour(colour);
}

export interface ColourStripProps {
  colours: readonly string[];
  engine: EditorEngine | null;
  /** Parts selected in the engine. */
  selected: number;
  fillShown: boolean;
}

export function ColourStrip({ colours, engine, selected, fillShown }: ColourStripProps): ReactElement {
  useLanguage();
  const off = engine === null || selected === 0;
  const onClick = (colour: string | null) => () => {
    if (engine !== null) paintPart(engine, colour, "left", fillShown);
  };
  const onRight = (colour: string | null) => (e: MouseEvent) => {
    e.preventDefault();
    if (engine !== null && !off) paintPart(engine, colour, "right", fillShown);
  };
  return (
    <div className="palstrip" data-testid="colour-strip" role="toolbar" aria-label={translate("Part colours")}>
      <button type="button" className="palstrip__none" title={translate("Take the colour off")} disabled={off} onClick={onClick(null)} onContextMenu={onRight(null)}>
        ∅
      </button>
      {colours.map((colour) => (
        <button
          key={colour}
          type="button"
          className="palstrip__swatch"
          data-colour={colour}
          title={colour}
          aria-label={colour}
          style={{ background: colour }}
          disabled={off}
          onClick={onClick(colour)}
          onContextMenu={onRight(colour)}
        />
      ))}
    </div>
  );
}
