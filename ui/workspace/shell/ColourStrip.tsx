// The colour strip under the canvas: "∅" and the part colours. A left click
// paints the selected parts' fill while the fill is shown, else their line; a
// right click always paints the line. The colours only tell parts apart on
// screen: the saved file and the plotter never see them.
import type { MouseEvent, ReactElement } from "react";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { paintSelection } from "./partColours";

export interface ColourStripProps {
  colours: readonly string[];
  engine: EditorEngine | null;
  /** Parts selected in the engine. */
  selected: number;
}

export function ColourStrip({ colours, engine, selected }: ColourStripProps): ReactElement {
  useLanguage();
  const off = engine === null || selected === 0;
  const onClick = (colour: string | null) => () => {
    if (engine !== null) paintSelection(engine, colour, "left");
  };
  const onRight = (colour: string | null) => (e: MouseEvent) => {
    e.preventDefault();
    if (engine !== null && !off) paintSelection(engine, colour, "right");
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
