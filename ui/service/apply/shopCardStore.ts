// Whether the dashboard's shop card is open, kept across starts.
import { create } from "zustand";
import { readStoredObject, writeStoredObject } from "../../foundation/storage";

export const shopCardStorageKey = "zeft.shop.v1";

interface ShopCardState {
  open: boolean;
  toggle(): void;
  set(value: boolean): void;
}

/** The stored value; false when it is missing, unreadable or not a boolean, or without local storage. */
export function readShopCardOpen(): boolean {
  return readStoredObject(shopCardStorageKey)?.open === true;
}

export const shopCardStore = create<ShopCardState>()((set, get) => ({
  open: readShopCardOpen(),
  toggle() {
    get().set(!get().open);
  },
  set(value) {
    const open = value === true;
    writeStoredObject(shopCardStorageKey, { open });
    set({ open });
  },
}));
