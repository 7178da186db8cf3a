// Vehicle requests: what the library shows of the shop's requests (the most
// telling state, the lines of the list) and what the request form checks and
// sends. Plain functions; the screens are in VehicleRequests.tsx.
import { currentLanguage, translate } from "../../foundation/translate";
import type { FilesApi } from "../../service/files";
import type { PatternRequest, PatternRequestInput } from "../../service/shares";

export type PhotoSide = "front" | "rear" | "side";

/** The sides a request takes a photograph of, in the order they are sent. */
export const photoSides: readonly PhotoSide[] = ["front", "rear", "side"];

const stateWords: Readonly<Record<string, string>> = {
  pending: "waiting for ZEFT",
  in_progress: "being drawn",
  fulfilled: "drawn",
  declined: "declined",
};

/** fulfilled tells the most, then declined, in progress, pending; anything else the least. */
const stateRank: Readonly<Record<string, number>> = { fulfilled: 0, declined: 1, in_progress: 2, pending: 3 };

/** The state word of a status; an unknown status as stored. */
export function requestStateWord(status: string): string {
  const word = stateWords[status];
  return word === undefined ? status : translate(word);
}

function createdMs(request: PatternRequest): number {
  const ms = Date.parse(request.createdAt);
  return Number.isNaN(ms) ? -Infinity : ms;
}

/** The requests, newest first. */
export function newestFirst(requests: readonly PatternRequest[]): PatternRequest[] {
  return [...requests].sort((a, b) => createdMs(b) - createdMs(a));
}

/** The request whose state says the most, the newest among equals; null for none. */
export function mostTellingRequest(requests: readonly PatternRequest[]): PatternRequest | null {
  let best: PatternRequest | null = null;
  for (const request of newestFirst(requests)) {
    if (best === null || (stateRank[request.status] ?? 4) < (stateRank[best.status] ?? 4)) best = request;
  }
  return best;
}

/** "<make> <model> <sub-model> <start>", with "–<end>" when the end is known. */
export function requestVehicle(request: PatternRequest): string {
  const years = request.yearEnd === null || request.yearEnd === undefined ? `${request.yearStart}` : `${request.yearStart}–${request.yearEnd}`;
  return [request.make, request.model, request.subModel, years].filter((part) => typeof part === "string" && part.trim() !== "").join(" ");
}

/** What became of the request, in the list's words. */
export function requestStatusText(request: PatternRequest): string {
  if (request.status === "fulfilled") return translate("drawn — look for it in the library");
  const why = request.declineReason?.trim() ?? "";
  if (request.status === "declined" && why !== "") return translate("declined — {why}", { why });
  return requestStateWord(request.status);
}

/** Day, short month and year in the interface language; the text itself when it is no date. */
export function requestDate(when: string): string {
  const at = new Date(when);
  if (Number.isNaN(at.getTime())) return when;
  return new Intl.DateTimeFormat(currentLanguage() === "ru" ? "ru-RU" : "en-GB", { day: "numeric", month: "short", year: "numeric" }).format(at);
}

/** "filed {date} · answered {date} · photos: {n}", each part only when known. */
export function requestFacts(request: PatternRequest): string {
  const parts = [translate("filed {date}", { date: requestDate(request.createdAt) })];
  if (request.decidedAt) parts.push(translate("answered {date}", { date: requestDate(request.decidedAt) }));
  const photos = Array.isArray(request.photos) ? request.photos.length : 0;
  if (photos > 0) parts.push(translate("photos: {n}", { n: photos }));
  return parts.join(" · ");
}

/** The request form's fields as typed. */
export interface RequestDraft {
  make: string;
  model: string;
  subModel: string;
  trim: string;
  year: string;
  through: string;
  note: string;
}

const fourDigits = /^\d{4}$/;

/** The field labels still needed before the request can be sent (English source). */
export function stillNeeded(draft: RequestDraft): string[] {
  const needed: string[] = [];
  if (draft.make.trim() === "") needed.push("Make");
  if (draft.model.trim() === "") needed.push("Model");
  if (!fourDigits.test(draft.year.trim())) needed.push("Year");
  return needed;
}

const textOrNone = (value: string): string | null => (value.trim() === "" ? null : value.trim());

/** What is filed: texts trimmed, blanks as none, the years as numbers. */
export function requestInput(draft: RequestDraft): PatternRequestInput {
  const through = draft.through.trim();
  return {
    make: draft.make.trim(),
    model: draft.model.trim(),
    yearStart: Number(draft.year.trim()),
    yearEnd: through === "" ? null : Number(through),
    subModel: textOrNone(draft.subModel),
    trim: textOrNone(draft.trim),
    note: textOrNone(draft.note),
  };
}

/**
 * Files the request, then attaches each chosen photograph in the order front,
 * rear, side. A refused request throws; a photograph that fails does not, and
 * its side is answered among the failed ones.
 */
export async function sendPatternRequest(
  files: Pick<FilesApi, "submitPatternRequest" | "attachRequestPhoto">,
  draft: RequestDraft,
  photos: Partial<Record<PhotoSide, File>>,
): Promise<{ request: PatternRequest; failed: PhotoSide[] }> {
  const request = await files.submitPatternRequest(requestInput(draft));
  const failed: PhotoSide[] = [];
  for (const side of photoSides) {
    const photo = photos[side];
    if (!photo) continue;
    try {
      await files.attachRequestPhoto(request.id, { bytes: photo, kind: side, contentType: photo.type || "image/jpeg" });
    } catch {
      failed.push(side);
    }
  }
  return { request, failed };
}

/** The sentence that replaces the form once the request is filed. */
export function sentText(failed: readonly PhotoSide[]): string {
  if (failed.length === 0) return translate("Sent. ZEFT will answer in the library, and you can see it here.");
  const sides = failed.map((side) => translate(side)).join(` ${translate("and")} `);
  return failed.length === 1
    ? translate("Sent, but the {sides} photo did not upload — the request itself is filed.", { sides })
    : translate("Sent, but the {sides} photos did not upload — the request itself is filed.", { sides });
}
