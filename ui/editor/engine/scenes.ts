// The two screen colour schemes of the canvas and the rule that shows a file's
// stroke colour on them. Nothing here is ever written into a file.
import type { Ink } from "../../foundation/theme";
import type { GhostKind } from "../document/partData";

export type SceneName = "dark" | "light";
export type { Ink };

export interface CanvasScene {
  /** Cut lines. */
  cutStroke: string;
  /** File strokes darker than this lightness show as `cutStroke`; 0 shows every colour as it is. */
  liftBelow: number;
  /** Marquee, snap lines, paste ghost, quote marks, latched slice guide. */
  accent: string;
  /** Selection outline and box. */
  selectMark: string;
  /** Node-tool marks and Edge Wrap candidate lines. */
  toolLine: string;
  /** Picked edge stretches and contours. */
  edgePick: string;
  edgeEnd: string;
  nodeDot: string;
  handleFill: string;
  handleStroke: string;
  measure: string;
  guide: string;
  grid: string;
  blank: string;
  blankFill: string;
  blankOrigin: string;
  blankLabel: string;
  ghost: string;
  ghostBy: Readonly<Record<GhostKind, string>>;
  overlap: string;
  /** Off-film and nest-copy marks, blank width warning. */
  filmWarn: string;
}

export const canvasScenes: Readonly<Record<SceneName, CanvasScene>> = {
  dark: {
    cutStroke: "#4fd07f",
    liftBelow: 0.55,
    accent: "#9ffe0a",
    selectMark: "#c2a100",
    toolLine: "#ffe14a",
    edgePick: "#3a6bff",
    edgeEnd: "#111111",
    nodeDot: "#111111",
    handleFill: "#ffffff",
    handleStroke: "#1a292e",
    measure: "#e2337a",
    guide: "#4aa3ff",
    grid: "#2b3d43",
    blank: "#6f97a3",
    blankFill: "#1a2c33",
    blankOrigin: "#9ffe0a",
    blankLabel: "#97a7a4",
    ghost: "#6d8f9c",
    ghostBy: {
      "edge-wrap": "#7fb8c8",
      outline: "#b09ad0",
      "round-corner": "#c8a06d",
      reduce: "#8fb98f",
      node: "#d08fa8",
      earlier: "#6d8f9c",
    },
    overlap: "#ff4d3d",
    filmWarn: "#ffa62b",
  },
  light: {
    cutStroke: "#009846",
    liftBelow: 0,
    accent: "#3f6d00",
    selectMark: "#977e01",
    toolLine: "#ad9000",
    edgePick: "#1a66ff",
    edgeEnd: "#111111",
    nodeDot: "#111111",
    handleFill: "#ffffff",
    handleStroke: "#16211f",
    measure: "#c01560",
    guide: "#1f6fd0",
    grid: "#d3dbd4",
    blank: "#7b8d86",
    blankFill: "#e7ece6",
    blankOrigin: "#3f6d00",
    blankLabel: "#4a5754",
    ghost: "#9aa9a4",
    ghostBy: {
      "edge-wrap": "#3f7f93",
      outline: "#6b5296",
      "round-corner": "#8a6224",
      reduce: "#4a7a4a",
      node: "#9c4a66",
      earlier: "#9aa9a4",
    },
    overlap: "#d21f10",
    filmWarn: "#a35a00",
  },
};

/** The colour written for cut lines in saved files. */
export const fileCutColour = "#009846";
export const blackInk = "#111111";
/** Every colour that means "a cut line" on some screen. */
export const cutColours: readonly string[] = ["#4fd07f", fileCutColour, blackInk];

/** The cut colour in use: black on the light scene with black ink, else the scheme's. */
export function cutColour(scene: SceneName, ink: Ink): string {
  return scene === "light" && ink === "black" ? blackInk : canvasScenes[scene].cutStroke;
}

/** HSL lightness (0 to 1) of a "#rgb" or "#rrggbb" colour; null for anything else. */
export function hexLightness(colour: string): number | null {
  let hex = colour.trim().toLowerCase();
  if (/^#[0-9a-f]{3}$/.test(hex)) hex = `#${hex[1]}${hex[1]}${hex[2]}${hex[2]}${hex[3]}${hex[3]}`;
  if (!/^#[0-9a-f]{6}$/.test(hex)) return null;
  const channels = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
  return (Math.max(...channels) + Math.min(...channels)) / 2;
}

/** How a file stroke colour shows on the screen. */
export function displayStroke(colour: string, scene: SceneName, ink: Ink): string {
  if (scene === "light" && ink === "black") return blackInk;
  const { liftBelow, cutStroke } = canvasScenes[scene];
  const lightness = hexLightness(colour);
  if (liftBelow > 0 && lightness !== null && lightness < liftBelow) return cutStroke;
  return colour;
}
