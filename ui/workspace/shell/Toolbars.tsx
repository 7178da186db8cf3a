// The toolbar row (the workspace bar of the toolbar layout, then "Plot") and
// the tool palette down the left of the canvas, whose shape button opens a
// fly-out of the five shapes.
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { buttonState, catalogueEntry, buttonTitle, iconClass, iconStyle } from "../commands/toolbar";
import { barSeparator, toolbarLayout, type BarId } from "../commands/toolbarLayout";
import { dialogKinds } from "./dialogKinds";
import { paletteShapes, workspaceStore, type PaletteShape } from "./workspaceStore";

/** What pressing a bar button does (the dispatcher's tool-button rules). */
export type PressButton = (id: string, bar: BarId) => void;

/** The fly-out keeps its top at least this far above the window's bottom. */
export const flyoutBottomRoom = 208;
/** ... and at least this far below the window's top. */
export const flyoutTopMargin = 4;
/** Its gap to the palette's right edge. */
export const flyoutGap = 2;

/**
 * The fly-out's top: level with the button, but never lower than 208 px above
 * the bottom nor above 4 px from the top; a fly-out taller than that room (a
 * large interface size) goes up far enough to end 4 px above the bottom.
 */
export function flyoutTop(buttonTop: number, windowHeight: number, height = 0): number {
  return Math.max(flyoutTopMargin, Math.min(buttonTop, windowHeight - flyoutBottomRoom, windowHeight - height - flyoutTopMargin));
}

function BarButton({ id, bar, hasSelection, armed, onPress }: { id: string; bar: BarId; hasSelection: boolean; armed: boolean; onPress: PressButton }) {
  const state = buttonState(id, hasSelection);
  return (
    <button
      type="button"
      className="tb__btn"
      data-icon={id}
      title={state.tooltip}
      aria-label={state.tooltip}
      disabled={state.disabled}
      aria-pressed={catalogueEntry(id)?.kind.includes("tool") ? armed : undefined}
      onClick={() => onPress(id, bar)}
    >
      <span className={iconClass(id)} style={iconStyle(id)} aria-hidden="true" />
    </button>
  );
}

function openCustomize(bar: BarId, e: ReactMouseEvent) {
  e.preventDefault();
  workspaceStore.getState().openDialog(dialogKinds.customizeToolbar, { bar });
}

/** The workspace bar and the Plot button. */
export function ToolbarRow({ hasSelection, onPress, onPlot }: { hasSelection: boolean; onPress: PressButton; onPlot(): void }) {
  useLanguage();
  const bar = toolbarLayout((s) => s.bars.workspace);
  const armed = workspaceStore((s) => s.armedButton);
  return (
    <div className="tb" role="toolbar" aria-label={translate("Toolbar")} onContextMenu={(e) => openCustomize("workspace", e)}>
      <div className="tb__bar">
        {bar.map((id, i) =>
          id === barSeparator ? (
            <span key={`sep-${i}`} className="tb__sep" role="separator" />
          ) : (
            <BarButton key={id} id={id} bar="workspace" hasSelection={hasSelection} armed={armed === id} onPress={onPress} />
          ),
        )}
      </div>
      <button type="button" className="tb__plot" title={translate("Plot…")} onClick={onPlot}>
        {translate("Plot")}
      </button>
    </div>
  );
}

function ShapeFlyout({ anchor, palette, onChoose, onClose }: { anchor: HTMLElement; palette: HTMLElement | null; onChoose(shape: PaletteShape): void; onClose(): void }) {
  const boxRef = useRef<HTMLDivElement>(null);
  const place = () => ({
    top: flyoutTop(anchor.getBoundingClientRect().top, window.innerHeight, boxRef.current?.getBoundingClientRect().height ?? 0),
    left: (palette?.getBoundingClientRect().right ?? 0) + flyoutGap,
  });
  const [pos, setPos] = useState(place);
  useLayoutEffect(() => {
    const replace = () => setPos(place());
    replace();
    window.addEventListener("resize", replace);
    return () => window.removeEventListener("resize", replace);
  }, [anchor, palette]);
  useEffect(() => {
    const press = (e: MouseEvent) => {
      // The shape button itself toggles the fly-out.
      if (e.target instanceof Node && (boxRef.current?.contains(e.target) || anchor.contains(e.target))) return;
      onClose();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("keydown", key);
    return () => {
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("keydown", key);
    };
  }, [onClose]);
  return (
    <div className="flyout" role="menu" ref={boxRef} data-testid="shape-flyout" style={pos}>
      {paletteShapes.map((shape) => {
        const entry = catalogueEntry(shape);
        const title = entry ? buttonTitle(entry) : shape;
        return (
          <button key={shape} type="button" role="menuitem" className="tb__btn" data-icon={shape} title={title} aria-label={title} onClick={() => onChoose(shape)}>
            <span className={iconClass(shape)} style={iconStyle(shape)} aria-hidden="true" />
          </button>
        );
      })}
    </div>
  );
}

/** The palette: the second bar of the layout, its shape button standing for the shape last chosen. */
export function PaletteBar({ hasSelection, onPress }: { hasSelection: boolean; onPress: PressButton }) {
  useLanguage();
  const bar = toolbarLayout((s) => s.bars.palette);
  const armed = workspaceStore((s) => s.armedButton);
  const shape = workspaceStore((s) => s.paletteShape);
  const paletteRef = useRef<HTMLDivElement>(null);
  const [flyout, setFlyout] = useState<HTMLElement | null>(null);

  const pressShape = (e: ReactMouseEvent<HTMLButtonElement>) => {
    onPress(shape, "palette");
    setFlyout(flyout ? null : e.currentTarget);
  };
  const choose = (next: PaletteShape) => {
    workspaceStore.getState().setPaletteShape(next);
    onPress(next, "palette");
    setFlyout(null);
  };
  const shapeEntry = catalogueEntry(shape);
  const shapeTitle = translate("{shape} — click for the other shapes", { shape: shapeEntry ? buttonTitle(shapeEntry) : shape });

  return (
    <div className="palette" role="toolbar" aria-orientation="vertical" aria-label={translate("Tools")} ref={paletteRef} onContextMenu={(e) => openCustomize("palette", e)}>
      {bar.map((id, i) => {
        if (id === barSeparator) return <span key={`sep-${i}`} className="palette__sep" role="separator" />;
        if (id === "shape-tool")
          return (
            <button
              key={id}
              type="button"
              className="tb__btn"
              data-icon="shape-tool"
              title={shapeTitle}
              aria-label={shapeTitle}
              aria-pressed={armed === shape || armed === "shape-tool"}
              aria-haspopup="menu"
              aria-expanded={flyout !== null}
              onClick={pressShape}
            >
              <span className={iconClass(shape)} style={iconStyle(shape)} aria-hidden="true" />
            </button>
          );
        return <BarButton key={id} id={id} bar="palette" hasSelection={hasSelection} armed={armed === id} onPress={onPress} />;
      })}
      {flyout && (
        <ShapeFlyout
          anchor={flyout}
          palette={paletteRef.current}
          onChoose={choose}
          onClose={() => setFlyout(null)}
        />
      )}
    </div>
  );
}
