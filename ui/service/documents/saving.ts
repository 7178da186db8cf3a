// Saving a document to the service and its versions: the engine's SVG and
// figures go through `saveDocument`, and the engine is marked saved only
// after the service has answered.
import { ZeftError } from "../../foundation/errors";
import { serviceClient, type ServiceClient } from "../client";
import type { PatternMeta, PatternVersionRow, SaveDocumentResult } from "../patterns";
import type { PatternEngine } from "./engine";

export const noServiceReason =
  "This build has no ZEFT service configured, so there is nowhere to save to. Patterns are read from the bundle and edits live in this session only.";

export function canSaveToServer(): { allowed: boolean; reason: string | null } {
  return serviceClient() ? { allowed: true, reason: null } : { allowed: false, reason: noServiceReason };
}

/** The service client, or "ZEFT_UNCONFIGURED" without a configured service. */
export function requireServiceClient(): ServiceClient {
  const client = serviceClient();
  if (!client) throw new ZeftError("ZEFT_UNCONFIGURED", "This build has no ZEFT service configured, so there is nowhere to save to.");
  return client;
}

export interface SavePatternOptions {
  patternId?: string | null;
  meta?: PatternMeta | null;
  note?: string | null;
  projectId?: string | null;
}

/**
 * Stores the engine's document as a new version; any failure is thrown and
 * leaves the engine dirty, and so does a change made during the save.
 */
export async function savePattern(engine: PatternEngine, options: SavePatternOptions = {}): Promise<SaveDocumentResult> {
  const client = requireServiceClient();
  const revision = engine.revision();
  const svg = engine.exportSVG();
  const metrics = engine.metrics();
  const result = await client.files.saveDocument({
    patternId: options.patternId ?? null,
    meta: options.meta ?? null,
    bytes: svg,
    bboxMm: metrics.bboxMm,
    nodeCount: metrics.nodeCount,
    unitsPerInch: metrics.unitsPerInch,
    note: options.note ?? null,
    projectId: options.projectId ?? null,
  });
  // An edit made while the save was on its way is not in it: the drawing stays unsaved.
  engine.markSaved(revision);
  return result;
}

export async function listPatternVersions(patternId: string): Promise<PatternVersionRow[]> {
  return requireServiceClient().files.listVersions(patternId);
}

/** Makes a new version from an old one; with an engine, opens it there and marks it saved. */
export async function restorePatternVersion(versionId: string, engine: PatternEngine | null, note?: string | null): Promise<PatternVersionRow> {
  const client = requireServiceClient();
  const version = await client.files.restoreVersion(versionId, note ?? null);
  if (engine) {
    const text = await client.files.openVersionText(version.id);
    await engine.open(text);
    engine.markSaved();
  }
  return version;
}
