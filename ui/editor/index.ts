// The editor engine's public names: the shell, the cutting dialogs and the
// workspace import from here.
export { EditorEngine, noDrawableGeometry, segmentCount, type DocumentMetrics, type Snapshot } from "./engine/EditorEngine";
export type {
  EditorCallbacks,
  EditorStats,
  ViewState,
  NoticeKind,
  BlankArea,
  AcrossDatum,
  EnginePointer,
  ToolLogic,
  ContourStats,
  CutScope,
} from "./engine/types";
export { defaultStats } from "./engine/types";
export { canvasScenes, displayStroke, cutColour, fileCutColour, type CanvasScene, type SceneName, type Ink } from "./engine/scenes";
export {
  readPatternSvg,
  svgUnitTable,
  notValidSvg,
  parseLengthIn,
  parseViewBox,
  type PatternSvg,
} from "./document/readPatternSvg";
export { writePatternSvg, formatNumber, patternTitle, nothingToSave } from "./document/writePatternSvg";
export {
  partData,
  addGhost,
  maxGhosts,
  ghostKinds,
  type DataField,
  type GhostEntry,
  type GhostKind,
  type EdgeWrapRecord,
  type WrapAllowance,
  type NestFrom,
  type TextSpec,
  type ShapeKind,
  type GeneratedKind,
} from "./document/partData";
export { fileColoursOf, theme, type FileColours } from "./document/fileColours";
export { historyCap, takeSnapshot } from "./engine/history";
export type { SelectionOperation } from "./engine/selection";
export { zoomRange, fitMargin, blankRect, zoomPercent } from "./engine/view";
export type { EngineKey, KeyHooks } from "./engine/keyboard";
export { currentClipboard, clearClipboard, contextMenuSwallowMs, type Clipboard, type ClipboardEntry } from "./engine/clipboard";
export { ghostOpacity } from "./engine/ghosts";
export { neutralFill } from "./engine/partColours";
export { transformPart, transformPartData, transformPathData, moveParts } from "./engine/partTransform";
export {
  loadGeometryEngine,
  geometryReady,
  useGeometryLoader,
  clipBoolean,
  offsetClipperPaths,
  cleanRings,
  ringArea,
  stillLoading,
  intPerInch,
  type Ring,
  type IntPoint,
  type BooleanOp,
  type OffsetOptions,
  type GeometryLoader,
} from "./geometry/clipperEngine";
export { itemToClipperPaths, ringsToItem, ringToPath, simplifyRings, removeSpikes, itemArea, reoriented } from "./geometry/rings";
export { replacePartShape, styleLike, shapePathData, partFileColours, allowancesAbsorbed } from "./geometry/replaceShape";
export { weldSelection, weldLabels } from "./geometry/welds";
export { offsetSelection, offsetRings, whichLines, type OffsetSettings } from "./geometry/offset";
export { pickContour, seedOuterContours, clearContourPick, contourSummary, contourPickPixels } from "./geometry/contourTool";
export { contourPaths, outerContours } from "./geometry/contours";
export type { Refusal, Said } from "./engine/selection";
export { roundCornersSelection, roundRings, cornerSteps, type CornerKind } from "./geometry/roundCorners";
export { weedBorderSelection, powerWeedSelection, weedPieces, weedCount, maxWeedLines, weedStripIn } from "./geometry/weeds";
export { reduceNodesSelection, reducePath, quickCheckPoints, type Node as CurveNode, type PathReduction } from "./geometry/reduceNodes";
export { convertSelection, convertToCurves, convertTolerances, maxArcSpan, polyarcNodes, polygonNodes, type ConvertKind } from "./geometry/convert";
export { makePath, breakPath, closeGraphics, toggleDirection } from "./geometry/pathCleanups";
export { deviation, sampleSteps, type Cubic, type Pt } from "./geometry/curveMath";
export { busyCurves, curveCount, busyFor } from "./geometry/busy";
export {
  partRows,
  quoteLines,
  jobRecord,
  packages,
  quotePicks,
  selectedIds,
  partPaths,
  pathDepth,
  drawQuoteMarks,
  type PartRow,
  type QuoteLine,
  type Box,
} from "./quote/partRecords";
export {
  normaliseJob,
  costingValue,
  costingKeys,
  newPieceId,
  newOtherWorkId,
  emptyPiece,
  type JobRecord,
  type JobMode,
  type PieceCosting,
  type OtherWork,
  type CostingKey,
} from "./quote/jobRecord";
export {
  anchorNames,
  rollPresets,
  materialLabel,
  rollNominalIn,
  safeWidthIn,
  gripEdgeIn,
  shopRollChoice,
  shopRollChoices,
  shortenOldLabel,
  orientationOf,
  type MaterialBlank,
  type NewBlank,
  type MaterialChoice,
  type ShopRollRow,
  type BlankOrientation,
} from "./blanks/materialBlank";
export { blanksStore, blanksStorageKey, oldBlankStorageKey, readStoredBlanks, newBlankId, type BlanksState } from "./blanks/blanksStore";
export { noBlankSet } from "./blanks/blanksEngine";
export { MaterialBlanksDialog, type BlankFilesCalls, type MaterialBlanksDialogProps } from "./components/MaterialBlanksDialog";
export { toolIds, isToolId, tolerancePx, selectingTools, shapeTools, type ToolId } from "./tools/toolIds";
export { Tool, ToolState } from "./tools/ToolState";
export { pageFrameClock, type FrameClock } from "./tools/autoPan";
export { rotateCursor, copyCursor, toolCursor } from "./tools/cursors";
export type { MenuPick } from "./tools/contextMenu";
export type { GuideAxis, GuideRef } from "./tools/guides";
export type { Measurement } from "./tools/measure/measurements";
export { maxArrayCopies, type MirrorAxis, type OrderStep, type AlignEdge } from "./tools/arrange/arrange";
export { drawnStepIn, gridStepText } from "./tools/grid/grid";
export type { PressHooks } from "./engine/types";
export { nestSettingsStore, nestStorageKey, readNestSettings, defaultNestSettings, rotationModes, type NestSettings, type RotationMode, type NestPlace } from "./nest/nestSettings";
export { partOutlineForNest, acrossExtent, convexHull, type NestOutline, type InchPoint } from "./nest/nestOutline";
export {
  nestParts,
  placeParts,
  noNestingShell,
  nestHookName,
  placeHookName,
  type NestPart,
  type NestRequest,
  type NestReply,
  type PlaceRequest,
  type PlaceReply,
  type Placement,
  type AcrossFrom,
} from "./nest/nestCalls";
export { type AutoNestOptions, type AddToBlankOptions } from "./nest/autoNest";
export { type RepackOptions, type UnnestScope } from "./nest/unnest";
export { closeGapIn, cutFlattenIn, type Contour, type Extents, type CutGeometry, type CutSummary, type BoundsIn } from "./cut/cutGeometry";
export { scanDelayMs, minFindingSqIn, type CheckOptions, type OverlapCheck } from "./cut/filmChecks";
export { filmAreaSqft, type FilmAreaInput } from "./geometry/filmArea";
export { EditorCanvas, type EditorCanvasProps, type CanvasMenuPoint } from "./components/EditorCanvas";
export { recentFiles, readRecentFiles, addRecentFile, recentStorageKey, recentCap, type RecentFile } from "./canvas/recentFiles";
export {
  readViewMemory,
  rememberedView,
  rememberView,
  viewSaver,
  viewMemoryStorageKey,
  viewMemoryCap,
  viewMemoryDelayMs,
  type RememberedView,
  type ViewSaver,
} from "./canvas/viewMemory";
export { rulerStep, rulerTicks, rulerScale, tickLabel, labelDecimals, minTickSpacingPx, type RulerTick } from "./canvas/rulerTicks";
export { AutoNestPanel, type AutoNestPanelProps } from "./components/AutoNestPanel";
export { ToolStrip, useToolStripValues, canApplyStrip, type ToolStripProps } from "./components/ToolStrip";
export { toolStripDefs, toolStripIds, isToolStripId, type ToolStripDef, type ToolStripId, type StripField, type StripExtra } from "./strips/toolStripDefs";
export { initialStripValues, convertStripValues, readStripLength, readStripNumber, type StripValues } from "./strips/stripValues";
export { applyToolStrip, applyStripExtra, applyStripChange, stripApplies, stripExtras, stripChanges, noDocumentWarning } from "./strips/applyToolStrip";
export { nestInBlocks, partsLongerThanBlock, shortestAlongRoll, type NestInBlocksReply } from "./nest/nestBlocks";
export {
  fontCatalogue,
  defaultFontId,
  fontEntry,
  fontChoiceLabel,
  fontCopyrights,
  fontLicenceText,
  fontChoices,
  fontRows,
  type FontRow,
  type FontEntry,
  type FontKind,
} from "./text/fontCatalogue";
export { loadFont, type LoadedFont } from "./text/fonts";
export type { TextRequest, SelectedTextSpec } from "./text/placeText";
export {
  placeTracePhoto,
  previewTraceMask,
  traceMaskRuns,
  traceImage,
  commitTrace,
  clearTracePhoto,
  loadTraceImage,
  applyTraceStrip,
  previewTraceStrip,
  placePhotoFirst,
  traceAction,
  unreadablePhoto,
  type TracePhoto,
  type TraceMask,
  type TracedContour,
  type TraceBackground,
} from "./trace";
