// The photos a phone uploads for its shop (`photosApi`): listed, downloaded
// and placed by the photo-from-phone dialog.
import { ZeftError, toZeftError } from "../foundation/errors";
import type { ServiceClient } from "./calls";
import { signedInShopId } from "./calls";
import { byteCount, listOrEmpty, rpcData } from "./answers";

/** The largest photo the shop's photo store takes (10 MiB). */
export const shopPhotoLimit = 10 * 1024 * 1024;
export const shopPhotoBucket = "shop-photos";

/** The photo types the store takes, with the extension each is stored under. */
export const shopPhotoExtensions: Readonly<Record<string, string>> = {
  "image/jpeg": "jpg",
  "image/png": "png",
  "image/webp": "webp",
};

/** A row of `my_shop_photos`. */
export interface ShopPhoto {
  id: string;
  /** Where the file is in "shop-photos". */
  path: string;
  contentType: string;
  note: string | null;
  width?: number | null;
  height?: number | null;
  createdAt?: string;
  placedAt?: string | null;
}

export interface PhotoUpload {
  bytes: Blob | ArrayBuffer | Uint8Array;
  contentType: string;
  width?: number | null;
  height?: number | null;
  note?: string | null;
}

/** Refuses a photo the store cannot take and answers its extension; nothing is sent. */
export function checkShopPhoto(size: number, contentType: string): string {
  if (size === 0) throw new ZeftError("ZEFT_MISSING_FIELD", "That photo is empty.");
  if (size > shopPhotoLimit) throw new ZeftError("ZEFT_FILE_TOO_LARGE", "That photo is larger than 10 MB.");
  const extension = Object.hasOwn(shopPhotoExtensions, contentType) ? shopPhotoExtensions[contentType] : undefined;
  if (extension === undefined) throw new ZeftError("ZEFT_BAD_INPUT", "A photo is JPEG, PNG or WebP.");
  return extension;
}

/** An upload refused because the object is there already: the same id means the same photo. */
export function isAlreadyStored(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const { message, code } = error as { message?: unknown; code?: unknown };
  const text = `${typeof message === "string" ? message : ""} ${typeof code === "string" || typeof code === "number" ? code : ""}`.toLowerCase();
  return text.includes("duplicate") || text.includes("already exists") || text.includes("23505");
}

export function photosApi(client: ServiceClient) {
  const bucket = () => client.driver.storage.from(shopPhotoBucket);
  return {
    async list(limit?: number): Promise<ShopPhoto[]> {
      return listOrEmpty<ShopPhoto>(await rpcData(client, "my_shop_photos", { p_limit: limit ?? 60 }));
    },

    /** Stores the photo under the id (a fresh one when none) and records it; answers the record. */
    async upload(photo: PhotoUpload, id: string = globalThis.crypto.randomUUID()): Promise<unknown> {
      const extension = checkShopPhoto(byteCount(photo.bytes), photo.contentType);
      const shop = await signedInShopId(client);
      const stored = await bucket().upload(`${shop}/${id}.${extension}`, photo.bytes, { contentType: photo.contentType, upsert: false });
      if (stored.error && !isAlreadyStored(stored.error)) throw toZeftError(stored.error);
      return rpcData(client, "add_shop_photo", {
        p_id: id,
        p_content_type: photo.contentType,
        p_width: photo.width ?? null,
        p_height: photo.height ?? null,
        p_note: photo.note ?? null,
      });
    },

    async download(photo: Pick<ShopPhoto, "path">): Promise<Blob> {
      const answer = await bucket().download(photo.path);
      if (answer.error) throw toZeftError(answer.error);
      if (!answer.data || answer.data.size === 0) throw new ZeftError("ZEFT_NOT_FOUND");
      return answer.data;
    },

    async markPlaced(id: string): Promise<void> {
      await rpcData(client, "mark_shop_photo_placed", { p_id: id });
    },

    /** Forgets the photo; its file is removed when the service names it, and a failed removal is let go. */
    async remove(id: string): Promise<void> {
      const path = await rpcData(client, "delete_shop_photo", { p_id: id });
      if (typeof path !== "string" || path === "") return;
      try {
        await bucket().remove([path]);
      } catch {
        // the record is gone; a file left behind is only storage
      }
    },
  };
}

export type PhotosApi = ReturnType<typeof photosApi>;
