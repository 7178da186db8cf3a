// View → Part Colour: the 200 screen colours for the selected parts.
import type { ReactElement } from "react";
import { DialogFrame } from "../../foundation/DialogFrame";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import type { HostedDialogProps } from "./dialogs";
import { partColours, paintSelection } from "./partColours";
import { useCurrentEngine } from "./useCurrentEngine";
import { workspaceStore } from "./workspaceStore";

export function PartColourDialog({ onClose }: Partial<HostedDialogProps> & { onClose(): void }): ReactElement {
  useLanguage();
  const engine = useCurrentEngine();
  const selected = workspaceStore((s) => s.stats.selected);
  const live = engine?.content ? engine : null;
  const enabled = live !== null && selected > 0;
  const paint = (colour: string | null, button: "left" | "right") => {
    if (live && enabled) paintSelection(live, colour, button);
  };
  return (
    <DialogFrame onClose={onClose} title={translate("Part Colour")} titleId="partcolour-title" size="narrow" className="partcolour" boxProps={{ "aria-labelledby": "partcolour-title" }}>
      <div className="dlg__body partcolour__body">
        <p className="fields__note">
          {translate("Click a colour to paint the selected parts' line. With View → Show Fill on, a click paints the fill and a right-click the line.")}{" "}
          {translate("It is for you to tell parts apart on screen: the saved file and the plotter never see it.")}
        </p>
        {live === null ? (
          <p className="partcolour__why" role="status">
            {translate("No document open.")}
          </p>
        ) : (
          selected === 0 && (
            <p className="partcolour__why" role="status">
              {translate("Nothing is selected. Pick an object on the canvas first — a colour with nothing to land on would change nothing.")}
            </p>
          )
        )}
        <div className="partcolour__grid">
          <button
            type="button"
            className="partcolour__none"
            disabled={!enabled}
            onClick={() => paint(null, "left")}
            onContextMenu={(e) => {
              e.preventDefault();
              paint(null, "right");
            }}
          >
            {translate("No colour")}
          </button>
          {partColours.map((colour) => (
            <button
              key={colour}
              type="button"
              className="partcolour__swatch"
              style={{ background: colour }}
              title={colour}
              aria-label={colour}
              disabled={!enabled}
              onClick={() => paint(colour, "left")}
              onContextMenu={(e) => {
                e.preventDefault();
                paint(colour, "right");
              }}
            />
          ))}
        </div>
      </div>
      <div className="dlg__foot">
        <span className="dlg__spacer" />
        <button type="button" className="btn" onClick={onClose}>
          {translate("Close")}
        </button>
      </div>
    </DialogFrame>
  );
}
