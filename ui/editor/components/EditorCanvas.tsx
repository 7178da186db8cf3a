// The canvas of one document tab: it creates the tab's EditorEngine on its own
// canvas, keeps it sized, opens the tab's pattern from the catalogue, remembers
// the view per pattern, lists the pattern among the recent files, draws the
// rulers and hands right clicks to the shell. The engine stays React-free; this
// component only hosts it and forwards its callbacks.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type MouseEvent as ReactMouseEvent, type ReactElement } from "react";
import { log, errorText } from "../../foundation/log";
import { rulersStore } from "../../foundation/switches";
import { translate } from "../../foundation/translate";
import { uiSizeStore } from "../../foundation/uiSize";
import { currentUnits, subscribeUnits } from "../../foundation/units";
import { useLanguage } from "../../foundation/useLanguage";
import { catalogueTitle, patternCatalogue } from "../../service/documents/catalogue";
import { EditorEngine, noDrawableGeometry } from "../engine/EditorEngine";
import { repeatsTooOften, RepeatsTooOftenError } from "../document/useExpansion";
import type { EditorCallbacks, ViewState } from "../engine/types";
import { addRecentFile } from "../canvas/recentFiles";
import { rememberedView, viewSaver, type ViewSaver } from "../canvas/viewMemory";
import { Rulers, type RulerGuideDrag } from "./Rulers";

/** A right click on the canvas: the page point and the point in the canvas's view pixels. */
export interface CanvasMenuPoint {
  clientX: number;
  clientY: number;
  viewX: number;
  viewY: number;
}

export interface EditorCanvasProps extends EditorCallbacks {
  /** The tab's pattern; none shows the empty-tab text. */
  patternId?: string | null;
  /** Whether this tab is the visible one (an inactive engine ignores keys); default true. */
  active?: boolean;
  /**
   * A drawing of this tab kept in memory: opened in place of the pattern's
   * stored file and still unsaved. Read when the pattern opens.
   */
  keptDrawing?: string | null;
  /** The kept drawing is open in the engine. */
  onKeptOpened?(): void;
  /** The tab's pattern opened from the catalogue (not from a kept unsaved drawing). */
  onCatalogueOpened?(patternId: string): void;
  /** The engine once it exists, and null when it is gone. */
  onEngine?(engine: EditorEngine | null): void;
  /** What came of opening the tab's pattern, once known. */
  onOpened?(outcome: PatternOpening): void;
  onContextMenu?(at: CanvasMenuPoint): void;
}

/** What came of opening a tab's pattern: its drawing is shown, it has nothing to draw, or it could not be opened (why, translated). */
export type PatternOpening =
  | { kind: "open"; sizeIn?: { widthIn: number; heightIn: number } | null }
  | { kind: "empty" }
  | { kind: "failed"; message: string };

type Shown =
  | { kind: "none" }
  | { kind: "unknown" }
  | { kind: "loading" }
  | { kind: "open" }
  | { kind: "empty"; file: string | null }
  | { kind: "failed"; message: string };

export const emptyPatternDetail =
  "The pattern server returned this version and it parsed, yet it contains no drawable geometry — most often a version row whose file was never uploaded. Nothing is wrong with this machine; the stored file is.";
/** An empty document that did not come from the pattern server: an imported or local file, named. */
export const emptyFileDetail =
  "{file} has nothing this reader can draw: no path or shape in it could be read as an outline. Check the file in the program that made it.";
export const noDocumentDetail = "Open a tab with + and pick a vehicle — File → Open, or the ＋ at the end of the tab strip.";

function Message({ shown, patternId }: { shown: Shown; patternId: string }): ReactElement | null {
  let title: string;
  let detail: string | null = null;
  switch (shown.kind) {
    case "open":
      return null;
    case "none":
      title = translate("No document open");
      detail = translate(noDocumentDetail);
      break;
    case "unknown":
      title = translate('Unknown pattern "{id}"', { id: patternId });
      break;
    case "loading":
      title = translate("Loading pattern…");
      break;
    case "empty":
      title = translate("The file opened, but it is empty");
      detail = shown.file === null ? translate(emptyPatternDetail) : translate(emptyFileDetail, { file: shown.file });
      break;
    case "failed":
      title = translate("Could not open the pattern");
      detail = shown.message;
      break;
  }
  return (
    <div className="canvas__msg" data-kind={shown.kind} data-testid="canvas-message" role={shown.kind === "failed" ? "alert" : "status"}>
      <div className="canvas__msg-title">{title}</div>
      {detail !== null && <div className="canvas__msg-detail">{detail}</div>}
    </div>
  );
}

export function EditorCanvas(props: EditorCanvasProps): ReactElement {
  useLanguage();
  const { patternId = null, active = true } = props;
  const propsRef = useRef(props);
  propsRef.current = props;
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  const saverRef = useRef<ViewSaver | null>(null);
  const keptOpened = useRef(false);
  const [engine, setEngine] = useState<EditorEngine | null>(null);
  const [shown, setShown] = useState<Shown>({ kind: patternId ? "loading" : "none" });
  const [view, setView] = useState<ViewState | null>(null);
  const [cursor, setCursor] = useState<{ xIn: number; yIn: number } | null>(null);
  const rulersOn = rulersStore((s) => s.on);
  const scale = uiSizeStore((s) => s.scale);
  const units = useSyncExternalStore(subscribeUnits, currentUnits, currentUnits);

  // One engine for the life of the canvas, with callbacks that reach the latest props.
  useEffect(() => {
    const canvas = canvasRef.current;
    const host = hostRef.current;
    if (!canvas || !host) return;
    const forward = propsRef;
    const callbacks: EditorCallbacks = {
      onStats: (stats) => forward.current.onStats?.(stats),
      onStatus: (text) => forward.current.onStatus?.(text),
      onNotice: (text, kind) => forward.current.onNotice?.(text, kind),
      onDirty: (dirty) => forward.current.onDirty?.(dirty),
      onBusy: (text) => forward.current.onBusy?.(text),
      onCursor: (xIn, yIn) => {
        setCursor({ xIn, yIn });
        forward.current.onCursor?.(xIn, yIn);
      },
      onView: (state) => {
        setView(state);
        saverRef.current?.changed(state);
        forward.current.onView?.(state);
      },
      onToolChange: (toolId) => forward.current.onToolChange?.(toolId),
      onTextAnchor: () => forward.current.onTextAnchor?.(),
      onActiveBlank: (blankId) => forward.current.onActiveBlank?.(blankId),
    };
    const created = new EditorEngine(canvas, callbacks);
    const measure = () => {
      const rect = host.getBoundingClientRect();
      created.resize(Math.round(rect.width), Math.round(rect.height));
    };
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(host);
    measure();
    const leave = () => setCursor(null);
    canvas.addEventListener("mouseleave", leave);
    setEngine(created);
    setView(created.viewState());
    forward.current.onEngine?.(created);
    return () => {
      canvas.removeEventListener("mouseleave", leave);
      observer?.disconnect();
      saverRef.current?.flush();
      saverRef.current = null;
      created.destroy();
      forward.current.onEngine?.(null);
    };
  }, []);

  useEffect(() => {
    engine?.setActive(active);
  }, [engine, active]);

  // Opening the tab's pattern.
  useEffect(() => {
    if (!engine) return;
    saverRef.current?.flush();
    saverRef.current = null;
    if (!patternId) {
      setShown({ kind: "none" });
      return;
    }
    const entry = patternCatalogue.get(patternId);
    const kept = keptOpened.current ? null : (propsRef.current.keptDrawing ?? null);
    if (!entry && kept === null) {
      setShown({ kind: "unknown" });
      return;
    }
    let live = true;
    // Only a pattern from the server can be blamed on the stored file; any other names its file.
    const empty: Shown = { kind: "empty", file: entry === undefined || entry.remote ? null : catalogueTitle(entry) };
    setShown({ kind: "loading" });
    // Every failure of the opening is caught and shown inside.
    void (async () => {
      try {
        const text = kept ?? (await entry!.load());
        if (!live) return;
        await engine.open(text);
        if (!live) return;
        if (kept !== null) {
          keptOpened.current = true;
          // The changes in it are still not stored anywhere.
          engine.setDirty(true);
          propsRef.current.onKeptOpened?.();
        }
        // An imported file's id ("imported-<n>") is counted afresh each run, so a view remembered
        // under it belongs to another file: an imported tab opens fitted to its drawing, and keeps no view.
        if (entry?.imported !== true) {
          const remembered = rememberedView(patternId);
          if (remembered) engine.restoreView(remembered);
          saverRef.current = viewSaver(patternId);
        }
        const objects = engine.items().length;
        log.info(`opened pattern ${patternId}${kept !== null ? " from its unsaved drawing" : ""} (${engine.unitsPerInch.toFixed(0)} units/in, ${objects} objects)`);
        if (entry) addRecentFile({ patternId, title: catalogueTitle(entry), library: entry.library, remote: entry.remote });
        if (entry && kept === null) propsRef.current.onCatalogueOpened?.(patternId);
        setShown(objects === 0 ? empty : { kind: "open" });
        propsRef.current.onOpened?.(objects === 0 ? { kind: "empty" } : { kind: "open", sizeIn: engine.drawingSizeIn() });
      } catch (failure) {
        if (!live) return;
        const message = errorText(failure).trim() || "no reason given";
        log.error(`failed to open pattern ${patternId}: ${message}`);
        let shownNow: Shown;
        if (failure instanceof RepeatsTooOftenError) {
          shownNow = { kind: "failed", message: translate(repeatsTooOften, { file: entry ? catalogueTitle(entry) : patternId }) };
        } else {
          shownNow = message === noDrawableGeometry ? empty : { kind: "failed", message: translate(message) };
        }
        setShown(shownNow);
        propsRef.current.onOpened?.(shownNow.kind === "failed" ? shownNow : { kind: "empty" });
      }
    })();
    return () => {
      live = false;
    };
  }, [engine, patternId]);

  const guides = useMemo<RulerGuideDrag>(
    () => ({
      start(axis, viewX, viewY) {
        if (!engine?.content) return false;
        engine.startRulerGuide(axis, viewX, viewY);
        return true;
      },
      drag: (viewX, viewY) => engine?.dragRulerGuide(viewX, viewY),
      end: (viewX, viewY) => engine?.endRulerGuide(viewX, viewY),
      toView(clientX, clientY) {
        const rect = canvasRef.current?.getBoundingClientRect();
        return { x: clientX - (rect?.left ?? 0), y: clientY - (rect?.top ?? 0) };
      },
    }),
    [engine],
  );

  const contextMenu = (e: ReactMouseEvent<HTMLCanvasElement>) => {
    e.preventDefault();
    if (engine?.swallowContextMenu()) return;
    const rect = e.currentTarget.getBoundingClientRect();
    propsRef.current.onContextMenu?.({ clientX: e.clientX, clientY: e.clientY, viewX: e.clientX - rect.left, viewY: e.clientY - rect.top });
  };

  return (
    <div className="canvas" data-rulers={rulersOn ? "on" : "off"} data-testid="editor-canvas">
      {rulersOn && <Rulers view={view} cursor={cursor} units={units} scale={scale} guides={guides} />}
      <div className="canvas__host" ref={hostRef}>
        <canvas className="canvas__paper" ref={canvasRef} data-testid="editor-canvas-paper" onContextMenu={contextMenu} />
      </div>
      <Message shown={shown} patternId={patternId ?? ""} />
    </div>
  );
}
