// Records the engine shares with the shell, the tools and the dialogs.

export type NoticeKind = "warn" | "info";

/** Everything the shell can be told; every member is optional. */
export interface EditorCallbacks {
  onStats?(stats: EditorStats): void;
  onStatus?(text: string): void;
  onNotice?(text: string, kind: NoticeKind): void;
  onDirty?(dirty: boolean): void;
  onBusy?(text: string | null): void;
  onCursor?(xIn: number, yIn: number): void;
  onView?(view: ViewState): void;
  /** The engine changed tool by itself. */
  onToolChange?(toolId: string): void;
  /** A text insertion point was set. */
  onTextAnchor?(): void;
  onActiveBlank?(blankId: string): void;
}

export interface ViewState {
  left: number;
  top: number;
  right: number;
  bottom: number;
  zoom: number;
  unitsPerInch: number;
  width: number;
  height: number;
}

export interface ContourStats {
  /** 1-based contour numbers of a single picked part. */
  rings: number[];
  of: number;
  parts: number;
  lines: number;
}

/** The engine's snapshot after every change. */
export interface EditorStats {
  objects: number;
  selected: number;
  nodes: number;
  x: number;
  y: number;
  w: number;
  h: number;
  shapesOnly: boolean;
  sizeEditable: boolean;
  zoom: number;
  screenScale: number;
  showGrid: boolean;
  guidesVisible: boolean;
  guideSel: { axis: "v" | "h"; index: number; coordIn: number } | null;
  edge: { runs: number; pickedIn: number; totalIn: number; whole: boolean; carriedIn: number } | null;
  contour: ContourStats | null;
  nodeSel: { selected: number; total: number; shown: number } | null;
  overlaps: { pairs: number; worstSqIn: number } | null;
  oversize: { parts: number; widestIn: number; neededIn: number } | null;
  offSheet: { parts: number; byIn: number } | null;
  quotePicked: number | null;
  rotating: { degrees: number; snapped: boolean } | null;
  ghosts: string[] | null;
  placing: { count: number; fromAnotherFile: boolean } | null;
  slice: Record<string, unknown> | null;
  guide: { axis: "v" | "h"; at: number } | null;
}

export function defaultStats(): EditorStats {
  return {
    objects: 0,
    selected: 0,
    nodes: 0,
    x: 0,
    y: 0,
    w: 0,
    h: 0,
    shapesOnly: false,
    sizeEditable: false,
    zoom: 1,
    screenScale: 1,
    showGrid: false,
    guidesVisible: false,
    guideSel: null,
    edge: null,
    contour: null,
    nodeSel: null,
    overlaps: null,
    oversize: null,
    offSheet: null,
    quotePicked: null,
    rotating: null,
    ghosts: null,
    placing: null,
    slice: null,
    guide: null,
  };
}

/** A blank of film as the engine needs it (the blanks list owns the full record). */
export interface BlankArea {
  id: string;
  atYIn: number;
  widthIn: number;
  heightIn: number;
}

/** Which parts a cut covers: the selected ones, or those whose bounds meet the active blank. */
export type CutScope = "selection" | "blank";

export type AcrossDatum = "bottom" | "top" | "centre";

/** The machine the shop cuts with, as the nesting result lines name it. */
export interface MachineCut {
  name: string;
  /** How wide it cuts across the roll, inches. */
  widthIn: number;
}

/** A pointer event as the tools see it: the point in document units. */
export interface EnginePointer {
  point: paper.Point;
  button: number;
  shiftKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
  /** Buttons held (bit 1 the primary); during a drag an event without the primary button is ignored. */
  buttons?: number;
  /** The press's position in view pixels (for screen-space tolerances). */
  viewX?: number;
  viewY?: number;
}

/** What a tool does with the pointer; the pointer tools and picks fill these in. */
export interface ToolLogic {
  down?(event: EnginePointer): void;
  drag?(event: EnginePointer): void;
  up?(event: EnginePointer): void;
  move?(event: EnginePointer): void;
  /** Called when the tool is entered. */
  enter?(): void;
  /** Called when another tool is taken. */
  leave?(): void;
  /** A drag it took was abandoned. */
  cancel?(): void;
}

/** Hooks of the press rules whose work belongs to other tools (measurements, node editing). */
export interface PressHooks {
  /** A press on the hovered measurement's delete badge; answers whether it took the press. */
  measurementBadge?(event: EnginePointer): boolean;
  /** Whether a measurement lies under the point (its line or badge). */
  measurementUnder?(point: paper.Point): boolean;
  /** Hovering in the selecting tools (measurement hover). */
  hover?(event: EnginePointer): void;
  /** Node tool: a press on a picked handle or node starts a node drag; answers the logic that takes it. */
  nodeDrag?(event: EnginePointer): ToolLogic | null;
  /** Node tool: a press on a part's line may start an arc edit; answers the logic that takes it. */
  arcEdit?(event: EnginePointer, part: paper.Item): ToolLogic | null;
  /** Node tool: drops the node picks (a marquee without Shift). */
  clearNodePicks?(): void;
  /** Node tool: picks the nodes inside the rectangle (adding with Shift); answers how many are picked. */
  nodeMarquee?(rect: paper.Rectangle, add: boolean): number;
  /** Node tool: a double-click inserts a node on the line under the point. */
  insertNode?(point: paper.Point): void;
}
