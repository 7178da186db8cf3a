// The pattern-request, friendship and share members of the files calls: a
// shop asks for a pattern the libraries lack (with photographs), befriends
// other shops and sends them pattern files.
import { ZeftError, toZeftError } from "../foundation/errors";
import type { ServiceClient } from "./calls";
import { sha256Hex, signedInShopId } from "./calls";
import type { PatternMeta, SaveDocumentResult } from "./patterns";
import { byteCount, bytesOf, listOrEmpty, megabytes, numberOrNull, rpcData, textOrNull } from "./answers";

/** The largest photograph a pattern request takes (8 MiB). */
export const requestPhotoLimit = 8 * 1024 * 1024;
export const requestPhotoBucket = "pattern-requests";

export interface PatternRequestPhoto {
  id: string;
  storagePath: string;
  kind: string;
  byteSize: number;
  createdAt: string;
}

/** A shop's request for a pattern. */
export interface PatternRequest {
  id: string;
  make: string;
  model: string;
  subModel: string | null;
  trim: string | null;
  yearStart: number;
  yearEnd: number | null;
  area: string;
  note: string | null;
  status: string;
  declineReason: string | null;
  fulfilledPatternId: string | null;
  decidedAt: string | null;
  createdAt: string;
  photos: PatternRequestPhoto[];
}

export interface PatternRequestInput {
  make: string;
  model: string;
  yearStart: number;
  yearEnd?: number | null;
  subModel?: string | null;
  trim?: string | null;
  area?: string | null;
  note?: string | null;
}

export interface RequestPhoto {
  bytes: Blob | ArrayBuffer | Uint8Array;
  /** The photograph's own type; "image/jpeg" when none. */
  contentType?: string | null;
  /** What the photograph shows; "other" when none. */
  kind?: string | null;
}

/** A newly filed request, from the row the service answered. */
export function patternRequestFromRow(row: Record<string, unknown>): PatternRequest {
  const area = row.area;
  return {
    id: String(row.id),
    make: String(row.make),
    model: String(row.model),
    subModel: textOrNull(row.sub_model),
    trim: textOrNull(row.trim),
    yearStart: Number(row.year_start),
    yearEnd: numberOrNull(row.year_end),
    area: typeof area === "string" && area !== "" ? area : "other",
    note: textOrNull(row.note),
    status: String(row.status),
    declineReason: null,
    fulfilledPatternId: null,
    decidedAt: null,
    createdAt: String(row.created_at),
    photos: [],
  };
}

/** Refuses a photograph a request cannot take; nothing is sent. */
export function checkRequestPhoto(size: number): void {
  if (size === 0) throw new ZeftError("ZEFT_MISSING_FIELD", "That photograph is empty.");
  if (size > requestPhotoLimit) {
    throw new ZeftError("ZEFT_FILE_TOO_LARGE", `That photograph is ${megabytes(size)} MB; the limit is ${megabytes(requestPhotoLimit)} MB.`);
  }
}

/** The note of every version saved from a received share. */
export const receivedShareNote = "Received from another shop";

/** What `take_pattern_share` answers: where the file is, its SHA-256, the title and the sender's pattern data. */
export interface TakenShare {
  bucket: string;
  path: string;
  checksum: string;
  title: string | null;
  meta: Record<string, unknown> | null;
}

/** A non-empty text, else null. */
function metaText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** A number, or a text that reads as one; else null. */
function metaNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") return numberOrNull(value.trim());
  return null;
}

/** The metadata a received file is saved under, from the sender's pattern data. */
export function receivedShareMeta(meta: unknown, title: unknown, now: Date = new Date()): PatternMeta {
  const m = typeof meta === "object" && meta !== null && !Array.isArray(meta) ? (meta as Record<string, unknown>) : {};
  return {
    make: metaText(m.make) ?? "—",
    model: metaText(m.model) ?? "—",
    yearStart: metaNumber(m.yearStart) ?? now.getFullYear(),
    subModel: metaText(m.subModel),
    trim: metaText(m.trim),
    series: metaText(m.series),
    area: metaText(m.area),
    derivedFrom: metaText(m.derivedFrom),
    yearEnd: metaNumber(m.yearEnd),
    widthIn: metaNumber(m.widthIn),
    title: metaText(title),
  };
}

export function shareCalls(client: ServiceClient) {
  const call = (name: string, args: Record<string, unknown> = {}) => rpcData(client, name, args);
  const nothing = async (name: string, args: Record<string, unknown>): Promise<void> => {
    await call(name, args);
  };

  return {
    // ---- pattern requests ----

    async submitPatternRequest(request: PatternRequestInput): Promise<PatternRequest> {
      const data = await call("submit_pattern_request", {
        p_make: request.make,
        p_model: request.model,
        p_year_start: request.yearStart,
        p_year_end: request.yearEnd ?? null,
        p_sub_model: request.subModel ?? null,
        p_trim: request.trim ?? null,
        p_area: request.area ?? null,
        p_note: request.note ?? null,
      });
      const row = Array.isArray(data) ? data[0] : data;
      if (row === null || row === undefined) throw new ZeftError("ZEFT_NOT_FOUND");
      return patternRequestFromRow(row as Record<string, unknown>);
    },

    async listPatternRequests(): Promise<PatternRequest[]> {
      return listOrEmpty<PatternRequest>(await call("my_pattern_requests"));
    },

    async attachRequestPhoto(requestId: string, photo: RequestPhoto): Promise<void> {
      const size = byteCount(photo.bytes);
      checkRequestPhoto(size);
      const shop = await signedInShopId(client);
      // Always ".jpg": the stored type says what the file is.
      const path = `${shop}/${requestId}/${globalThis.crypto.randomUUID()}.jpg`;
      const stored = await client.driver.storage
        .from(requestPhotoBucket)
        .upload(path, photo.bytes, { contentType: photo.contentType || "image/jpeg", upsert: false });
      if (stored.error) throw toZeftError(stored.error);
      await nothing("attach_pattern_request_photo", {
        p_request_id: requestId,
        p_storage_path: path,
        p_kind: photo.kind || "other",
        p_byte_size: size,
      });
    },

    // ---- friendships ----

    async listFriendships(): Promise<Array<Record<string, unknown>>> {
      return listOrEmpty(await call("my_friendships"));
    },

    requestFriendship: (email: string): Promise<unknown> => call("request_friendship", { p_email: email }),

    answerFriendship: (id: string, accept: boolean) => nothing("answer_friendship", { p_id: id, p_accept: accept }),

    endFriendship: (id: string) => nothing("end_friendship", { p_id: id }),

    // ---- shares ----

    async sharePatternWithShop(patternId: string, shopId: string, note?: string | null): Promise<string> {
      const data = await call("share_pattern_with_shop", { p_pattern_id: patternId, p_shop_id: shopId, p_note: note ?? null });
      if (data === null) throw new ZeftError("ZEFT_INTERNAL", "The share was sent but the server answered no id.");
      return String(data);
    },

    async listShares(): Promise<Array<Record<string, unknown>>> {
      return listOrEmpty(await call("list_shares"));
    },

    /**
     * Takes the share, downloads its file, proves it against the checksum and
     * saves it as a new pattern of this shop. The share is completed at the
     * end whatever happened after the take.
     */
    async receiveShare(id: string): Promise<SaveDocumentResult> {
      const answer = await call("take_pattern_share", { p_id: id });
      const taken = (Array.isArray(answer) ? answer[0] : answer) as Partial<TakenShare> | null | undefined;
      try {
        if (!taken || typeof taken.bucket !== "string" || typeof taken.path !== "string") {
          throw new ZeftError("ZEFT_NOT_FOUND", "The service did not say where the shared file is.");
        }
        const download = await client.driver.storage.from(taken.bucket).download(taken.path);
        if (download.error) throw toZeftError(download.error);
        if (!download.data) throw new ZeftError("ZEFT_NOT_FOUND");
        const bytes = await bytesOf(download.data);
        if (sha256Hex(bytes) !== String(taken.checksum ?? "").toLowerCase()) throw new ZeftError("ZEFT_CHECKSUM_MISMATCH");
        return await client.files.saveDocument({
          patternId: null,
          bytes,
          meta: receivedShareMeta(taken.meta, taken.title),
          note: receivedShareNote,
        });
      } finally {
        try {
          await call("complete_pattern_share", { p_id: id });
        } catch {
          // the take is over either way; the service's answer changes nothing here
        }
      }
    },

    declineShare: (id: string) => nothing("decline_pattern_share", { p_id: id }),

    withdrawShare: (id: string) => nothing("withdraw_pattern_share", { p_id: id }),

    postShareMessage: (id: string, body: string) => nothing("post_share_message", { p_id: id, p_body: body }),

    markShareSeen: (id: string) => nothing("mark_share_seen", { p_id: id }),
  };
}

export type ShareCalls = ReturnType<typeof shareCalls>;
