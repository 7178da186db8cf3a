// The canvas's top and left rulers in the display unit: ticks, labels, the
// cursor mark and the unit in the corner. A press on a ruler drags out a guide
// (the top ruler a horizontal one, the left ruler a vertical one).
import { useMemo, useRef, type PointerEvent as ReactPointerEvent, type ReactElement } from "react";
import { unitLabel, type UnitSystem } from "../../foundation/units";
import type { ViewState } from "../engine/types";
import { majorTickShare, minorTickShare, rulerDepthPx, rulerScale, rulerTicks, unitsPerInchOf } from "../canvas/rulerTicks";

/** What a ruler hands on while a guide is dragged out of it; points are in the canvas's view pixels. */
export interface RulerGuideDrag {
  /** Answers whether a guide was started (there is a document to put it on). */
  start(axis: "v" | "h", viewX: number, viewY: number): boolean;
  drag(viewX: number, viewY: number): void;
  end(viewX: number, viewY: number): void;
  /** The point of a pointer event in the canvas's view pixels. */
  toView(clientX: number, clientY: number): { x: number; y: number };
}

export interface RulersProps {
  view: ViewState | null;
  /** The pointer's place in inches, or null off the canvas. */
  cursor: { xIn: number; yIn: number } | null;
  units: UnitSystem;
  /** The interface size factor. */
  scale: number;
  guides: RulerGuideDrag;
}

interface RulerProps extends RulersProps {
  axis: "x" | "y";
}

function Ruler({ axis, view, cursor, units, scale, guides }: RulerProps): ReactElement {
  const depth = rulerDepthPx * scale;
  const length = view ? (axis === "x" ? view.width : view.height) : 0;
  const ticks = useMemo(() => (view ? rulerTicks(rulerScale(view, axis, units), length).ticks : []), [view, axis, units, length]);
  const dragging = useRef(false);
  // The label's baseline sits one font size (the style sheet's 9.5 px × size) in from the outer edge.
  const fontPx = 9.5 * scale;

  let cursorAt: number | null = null;
  if (view && cursor) {
    const s = rulerScale(view, axis, units);
    const value = (axis === "x" ? cursor.xIn : cursor.yIn) * unitsPerInchOf(units);
    const at = (value - s.start) * s.pxPerUnit;
    if (at >= 0 && at <= length) cursorAt = at;
  }

  const down = (e: ReactPointerEvent<SVGSVGElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const p = guides.toView(e.clientX, e.clientY);
    if (!guides.start(axis === "x" ? "h" : "v", p.x, p.y)) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    dragging.current = true;
  };
  const move = (e: ReactPointerEvent<SVGSVGElement>) => {
    if (!dragging.current) return;
    const p = guides.toView(e.clientX, e.clientY);
    guides.drag(p.x, p.y);
  };
  const up = (e: ReactPointerEvent<SVGSVGElement>) => {
    if (!dragging.current) return;
    dragging.current = false;
    const p = guides.toView(e.clientX, e.clientY);
    guides.end(p.x, p.y);
  };

  const line = (exact: number, share: number) => {
    // On the half pixel, so that a one-pixel line stays sharp.
    const at = Math.round(exact) + 0.5;
    return axis === "x" ? { x1: at, x2: at, y1: depth, y2: depth * (1 - share) } : { y1: at, y2: at, x1: depth, x2: depth * (1 - share) };
  };

  return (
    <svg
      className={`ruler ruler--${axis === "x" ? "top" : "left"}`}
      data-testid={`ruler-${axis === "x" ? "top" : "left"}`}
      width={axis === "x" ? length : depth}
      height={axis === "x" ? depth : length}
      onPointerDown={down}
      onPointerMove={move}
      onPointerUp={up}
      onPointerCancel={up}
    >
      {ticks.map((t) => (
        <line key={`t${t.at.toFixed(2)}`} className={t.major ? "ruler__tick" : "ruler__tick ruler__tick--half"} {...line(t.at, t.major ? majorTickShare : minorTickShare)} />
      ))}
      {ticks
        .filter((t) => t.label !== null)
        .map((t) =>
          axis === "x" ? (
            <text key={`l${t.at.toFixed(2)}`} className="ruler__label" x={t.at + 2 * scale} y={fontPx}>
              {t.label}
            </text>
          ) : (
            <text
              key={`l${t.at.toFixed(2)}`}
              className="ruler__label"
              x={fontPx}
              y={t.at - 2 * scale}
              transform={`rotate(-90 ${fontPx} ${t.at - 2 * scale})`}
            >
              {t.label}
            </text>
          ),
        )}
      {cursorAt !== null && <line className="ruler__cursor" data-testid={`ruler-cursor-${axis}`} {...line(cursorAt, 1)} />}
    </svg>
  );
}

/** Both rulers and their corner, laid into the canvas's grid by the style sheet. */
export function Rulers(props: RulersProps): ReactElement {
  return (
    <>
      <div className="ruler__corner" data-testid="ruler-corner">
        {unitLabel(props.units)}
      </div>
      <div className="ruler__track ruler__track--top">
        <Ruler {...props} axis="x" />
      </div>
      <div className="ruler__track ruler__track--left">
        <Ruler {...props} axis="y" />
      </div>
    </>
  );
}
