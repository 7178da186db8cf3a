// The editor's foot bar: on the left the notes that apply now (clock, support
// session, selection size, rotation, placing, guides, the open strip's note or
// else the engine's status line, film checks, quote picks, original shapes);
// on the right the interface size, the theme, the line ink and the unit system.
import { useEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent, type ReactElement } from "react";
import type { EditorEngine } from "../../editor/engine/EditorEngine";
import { canvasScenes } from "../../editor/engine/scenes";
import type { EditorStats } from "../../editor/engine/types";
import type { GhostKind } from "../../editor/document/partData";
import { themeStore } from "../../foundation/theme";
import { decimalText, translate } from "../../foundation/translate";
import { uiSizes, uiSizeStore } from "../../foundation/uiSize";
import { currentUnits, formatLengthNumber, parseLength, setUnits, subscribeUnits, unitLabel } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { sessionStore } from "../../service/session";
import { clockNote, stripNote, supportBanner } from "./footNotes";

const ghostNames: Readonly<Record<GhostKind, string>> = {
  "edge-wrap": "Edge Wrap",
  outline: "Outline",
  "round-corner": "Round Corner",
  reduce: "Reduce Nodes",
  node: "Node Edit",
  earlier: "Earlier shape",
};

/** A length typed in the foot bar: the shown text, applied on Enter or on leaving, put back on Escape. */
function LengthField({ label, inches, title, onApply, anyValue = false }: { label: string; inches: number; title: string; onApply(inches: number): void; anyValue?: boolean }) {
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);
  const shown = formatLengthNumber(inches, "normal", units);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  // Escape leaves the field too; the blur it causes must not apply what was typed.
  const putBack = useRef(false);
  const apply = () => {
    if (putBack.current) {
      putBack.current = false;
      setText(shown);
      return;
    }
    const value = parseLength(text, units);
    if (value === null || !(value > 0 || anyValue) || text === shown) {
      setText(shown);
      return;
    }
    onApply(value);
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      apply();
    } else if (e.key === "Escape") {
      e.preventDefault();
      setText(shown);
      putBack.current = true;
      e.currentTarget.blur();
      putBack.current = false;
    }
  };
  return (
    <input
      className="foot__field"
      aria-label={label}
      title={title}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={onKey}
      onBlur={apply}
    />
  );
}

export interface FootBarProps {
  /** The active engine's stats (the defaults without a document). */
  stats: EditorStats;
  /** The open tool strip, or null. */
  strip: string | null;
  /** The active document's engine, or null. */
  engine: EditorEngine | null;
  /** The active engine's latest status line, shown where a strip note goes while there is none. */
  status?: string | null;
}

function FootLeft({ stats, strip, engine, status = null }: FootBarProps): ReactElement {
  const skew = sessionStore((s) => s.clockSkew);
  const until = sessionStore((s) => s.supportUntil);
  const scene = themeStore((s) => s.resolved);
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);
  const unit = unitLabel(units);
  const items: ReactElement[] = [];
  const clock = clockNote(skew);
  if (clock) items.push(<span key="clock" className="foot__item foot__item--warn" data-foot="clock">{clock}</span>);
  const banner = supportBanner(until, skew);
  if (banner) items.push(<span key="support" className="foot__item foot__item--support" data-foot="support">{banner}</span>);

  if (engine !== null && stats.selected > 0) {
    const sizeTitle = stats.sizeEditable
      ? translate("Type a width or height and press Enter — Escape puts it back")
      : translate("A pattern's size changes only with the Resize tool armed, so a stray number cannot stretch a part that has to fit the car");
    items.push(
      <span key="size" className="foot__item" data-foot="size" title={sizeTitle}>
        {"↔ "}
        {stats.sizeEditable ? (
          <LengthField label={translate("Width")} inches={stats.w} title={sizeTitle} onApply={(w) => engine.resizeShapes(w, stats.h)} />
        ) : (
          formatLengthNumber(stats.w, "normal", units)
        )}
        {" ↕ "}
        {stats.sizeEditable ? (
          <LengthField label={translate("Height")} inches={stats.h} title={sizeTitle} onApply={(h) => engine.resizeShapes(stats.w, h)} />
        ) : (
          formatLengthNumber(stats.h, "normal", units)
        )}
        {` ${unit}`}
      </span>,
    );
  }
  if (stats.rotating) {
    items.push(
      <span key="angle" className="foot__item" data-foot="angle" title={translate("Free rotation — hold Shift to snap to 15°")}>
        {`⟳ ${decimalText(stats.rotating.degrees, 1)}°`}
        {stats.rotating.snapped ? translate(" snap") : ""}
      </span>,
    );
  }
  if (stats.placing) {
    items.push(
      <span key="placing" className="foot__item" data-foot="placing">
        {translate("⌐ placing {n} — click to place · Esc to cancel", { n: stats.placing.count })}
      </span>,
    );
  }
  if (stats.guide) {
    items.push(
      <span key="guide" className="foot__item" data-foot="guide">
        {`${stats.guide.axis === "v" ? "│" : "─"}${translate(" guide")} ${formatLengthNumber(stats.guide.at, "normal", units)} ${unit}`}
      </span>,
    );
  } else if (stats.guideSel && engine !== null) {
    const sel = stats.guideSel;
    items.push(
      <span key="guideSel" className="foot__item" data-foot="guideSel">
        {`${sel.axis === "v" ? "│" : "─"}${translate(" guide")} `}
        <LengthField
          label={translate("Guide position")}
          anyValue
          inches={sel.coordIn}
          title={translate("Type where the guide goes and press Enter")}
          onApply={(at) => engine.setGuideCoordIn(sel.axis, sel.index, at)}
        />
        {` ${unit}`}
      </span>,
    );
  }
  const note = stripNote(strip, stats);
  if (note) items.push(<span key="strip" className="foot__item foot__item--note" data-foot="strip">{note}</span>);
  else if (status) {
    items.push(
      <span key="status" className="foot__item foot__item--note" data-foot="status" title={status}>
        {status}
      </span>,
    );
  }

  const clickable = (key: string, text: string, title: string, run: () => unknown, warn = true) =>
    items.push(
      <button key={key} type="button" className={`foot__link${warn ? " foot__link--warn" : ""}`} data-foot={key} title={title} onClick={() => void run()}>
        {text}
      </button>,
    );
  if (engine !== null && stats.overlaps && stats.overlaps.pairs > 0) {
    clickable("overlaps", translate("⚠ {n} overlap(s)", { n: stats.overlaps.pairs }), translate("Check the whole drawing and select the overlapping parts"), () =>
      engine.checkOverlaps({ whole: true }),
    );
  }
  if (engine !== null && stats.offSheet && stats.offSheet.parts > 0) {
    clickable("offSheet", translate("⚠ {n} off the film", { n: stats.offSheet.parts }), translate("Select the parts that run off the film"), () => engine.selectOffSheet());
  }
  if (engine !== null && stats.quotePicked !== null && stats.quotePicked > 0) {
    clickable("quote", translate("{n} in the quote", { n: stats.quotePicked }), translate("Select the parts picked for the quote"), () => engine.selectQuotePicked(), false);
  }
  if (engine !== null && stats.oversize && stats.oversize.parts > 0) {
    clickable("oversize", translate("⚠ {n} too wide", { n: stats.oversize.parts }), translate("Select the parts that do not fit across the blank"), () => engine.selectOversize());
  }
  if (stats.ghosts && stats.ghosts.length > 0) {
    const colours = canvasScenes[scene].ghostBy as Readonly<Record<string, string>>;
    items.push(
      <span key="ghosts" className="foot__item foot__ghosts" data-foot="ghosts">
        {stats.ghosts.map((kind) => (
          <span key={kind} className="foot__ghost">
            <span className="foot__swatch" style={{ borderColor: colours[kind] ?? colours.earlier }} />
            {translate(ghostNames[kind as GhostKind] ?? "Earlier shape")}
          </span>
        ))}
      </span>,
    );
  }
  return <div className="foot__left">{items}</div>;
}

function FootRight(): ReactElement {
  const uiSize = uiSizeStore((s) => s.uiSize);
  const step = uiSizeStore((s) => s.stepUiSize);
  const theme = themeStore((s) => s.theme);
  const resolved = themeStore((s) => s.resolved);
  const ink = themeStore((s) => s.ink);
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);
  const index = uiSizes.findIndex((s) => s.id === uiSize);
  const sizeName = uiSizes[index]?.label ?? "Medium";
  const themeName = theme === "dark" ? "Dark" : theme === "light" ? "Light" : "Match System";
  let themeTitle = translate("Theme: {name}", { name: translate(themeName) });
  if (theme === "system") themeTitle += translate(resolved === "light" ? " (currently Light)" : " (currently Dark)");
  themeTitle += translate(" — click for the next one");
  return (
    <div className="foot__right">
      <span className="uisize">
        <button
          type="button"
          className="uisize__btn"
          title={translate("Smaller interface (Ctrl+Alt+−)")}
          aria-label={translate("Smaller interface (Ctrl+Alt+−)")}
          disabled={index <= 0}
          onClick={() => step(-1)}
        >
          −
        </button>
        <span className="uisize__name">{translate(sizeName)}</span>
        <button
          type="button"
          className="uisize__btn"
          title={translate("Larger interface (Ctrl+Alt+=)")}
          aria-label={translate("Larger interface (Ctrl+Alt+=)")}
          disabled={index >= uiSizes.length - 1}
          onClick={() => step(1)}
        >
          +
        </button>
      </span>
      <button type="button" className="foot__btn" data-foot="theme" title={themeTitle} onClick={() => themeStore.getState().cycleTheme()}>
        {translate(themeName)}
      </button>
      <button
        type="button"
        className="foot__btn"
        data-foot="ink"
        title={translate("Cut lines in black or in the file's own colours — on screen only")}
        disabled={resolved !== "light"}
        onClick={() => themeStore.getState().setInk(ink === "black" ? "file" : "black")}
      >
        {translate("Lines:")} {translate(ink === "black" ? "black" : "colour")}
      </button>
      <button
        type="button"
        className="foot__btn"
        data-foot="units"
        title={
          units === "imperial"
            ? translate("Measuring in inches — click to switch. Nothing is rescaled; only the numbers change.")
            : translate("Measuring in millimetres — click to switch. Nothing is rescaled; only the numbers change.")
        }
        onClick={() => setUnits(units === "imperial" ? "metric" : "imperial")}
      >
        {unitLabel(units)}
      </button>
    </div>
  );
}

export function FootBar(props: FootBarProps): ReactElement {
  useLanguage();
  return (
    <>
      <FootLeft {...props} />
      <FootRight />
    </>
  );
}
