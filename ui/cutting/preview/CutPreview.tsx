// The cut order map of the plot dialog: the job's contours in the order of the
// last preview, copy after copy, the moves with the blade up dashed, and a
// player that draws the cut as the plotter will make it.
import { useEffect, useMemo, useRef, useState, type PointerEvent } from "react";
import { translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import type { OrderEntry } from "../bridge/types";
import {
  CutPlayer,
  drawPreview,
  fallbackColours,
  highlightedPart,
  pageClock,
  previewAspect,
  previewCaption,
  previewScene,
  sliderSteps,
  viewTransform,
  type Clock,
  type PreviewBlank,
  type PreviewColours,
  type PreviewContour,
} from "./cutOrder";

export interface CutPreviewProps {
  contours: readonly PreviewContour[];
  order: readonly OrderEntry[] | null;
  blank: PreviewBlank;
  copies: number;
  /** The preview's copy stride, 0 before a preview. */
  strideIn: number;
  offsetIn: readonly [number, number];
  /** The map is never taller than this, pixels. */
  maxHeight: number;
  /** Tests give their own clock. */
  clock?: Clock;
}

function styleColours(element: Element | null): PreviewColours {
  if (!element || typeof getComputedStyle !== "function") return fallbackColours;
  const style = getComputedStyle(element);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    text: read("--text", fallbackColours.text),
    line: read("--line-strong", fallbackColours.line),
    // The accent as it reads on the theme's ground (the bright one on dark, a deeper one on light).
    accent: read("--accent-ink", read("--accent", fallbackColours.accent)),
    cut: read("--cut", fallbackColours.cut),
  };
}

export function CutPreview({ contours, order, blank, copies, strideIn, offsetIn, maxHeight, clock = pageClock }: CutPreviewProps) {
  useLanguage();
  const scene = useMemo(
    () => previewScene(contours, order, blank, copies, strideIn, offsetIn),
    [contours, order, blank, copies, strideIn, offsetIn],
  );
  const [, redraw] = useState(0);
  const player = useMemo(() => new CutPlayer(clock, () => redraw((n) => n + 1)), [clock]);
  useEffect(() => () => player.dispose(), [player]);
  const [hovered, setHovered] = useState<number | null>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const measure = () => setSize({ width: box.clientWidth, height: box.clientHeight });
    measure();
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);

  const highlight = highlightedPart(scene, player.progress, hovered, player.playing);
  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext?.("2d");
    if (!canvas || !ctx || size.width === 0 || size.height === 0) return;
    const ratio = globalThis.devicePixelRatio || 1;
    canvas.width = Math.round(size.width * ratio);
    canvas.height = Math.round(size.height * ratio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    drawPreview(ctx, scene, size.width, size.height, player.progress, highlight, styleColours(canvas));
  });

  const parts = scene.boxes.length;
  const onPointerMove = (event: PointerEvent<HTMLCanvasElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    const { scale, toPx } = viewTransform(scene.view, size.width, size.height);
    if (!(scale > 0)) return;
    const [ox, oy] = toPx([scene.view.left, scene.view.top]);
    const x = scene.view.left + (event.clientX - rect.left - ox) / scale;
    const y = scene.view.top + (event.clientY - rect.top - oy) / scale;
    const at = scene.boxes.findIndex((b) => x >= b.left && x <= b.right && y >= b.top && y <= b.bottom);
    setHovered(at < 0 ? null : at + 1);
  };

  return (
    <div className="cut-preview">
      <div className="cut-preview-map" ref={boxRef} style={{ aspectRatio: String(previewAspect(scene.view)), maxHeight }}>
        <canvas ref={canvasRef} className="cut-preview-canvas" onPointerMove={onPointerMove} onPointerLeave={() => setHovered(null)} />
      </div>
      <div className="cut-preview-controls">
        <button type="button" className="btn" disabled={scene.timeline.total === 0} onClick={() => (player.playing ? player.pause() : player.play())}>
          {player.playing ? translate("Pause") : translate("Play the cut")}
        </button>
        <input
          type="range"
          min={0}
          max={sliderSteps}
          value={Math.round(player.progress * sliderSteps)}
          aria-label={translate("Position in the cut")}
          onChange={(e) => player.seek(Number(e.currentTarget.value))}
        />
        <span className="cut-preview-caption">{previewCaption(highlight, parts)}</span>
      </div>
    </div>
  );
}
