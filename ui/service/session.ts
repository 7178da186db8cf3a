// The signed-in account as every screen sees it: restored at start, changed
// only through the operations here. The store runs no timer; the gateway
// client refreshes the session before requests.
import { create } from "zustand";
import { ZeftError, toZeftError } from "../foundation/errors";
import { log } from "../foundation/log";
import { inDesktopShell, shellInfo, type ShellInfo } from "../foundation/shell";
import { localStore } from "../foundation/storage";
import { adoptShopUnits } from "../foundation/units";
import type { AuthSnapshot } from "./account";
import { serviceClient, type ServiceClient } from "./client";

export interface SessionUser {
  id: string;
  email: string;
  shopId: string | null;
  shopName: string | null;
  role: string;
  mustChangePassword: boolean;
}

export const noServiceText = "This build has no ZEFT service configured.";
export const fingerprintKey = "zeft.fingerprint.v1";

export interface SessionState {
  ready: boolean;
  busy: boolean;
  user: SessionUser | null;
  error: string | null;
  machineLabel: string | null;
  fingerprint: string | null;
  legalBlocking: string[];
  /** The service's clock minus this computer's, in seconds (0 until known). */
  clockSkew: number;
  /** The end of the shop's open support window (ISO text), or null. */
  supportUntil: string | null;

  /** `shellFacts`: the shell's facts when the caller has asked for them already (else they are asked for here). */
  init(shellFacts?: Promise<ShellInfo | null>): Promise<void>;
  signIn(email: string, password: string): Promise<void>;
  signUp(email: string, password: string, fullName: string): Promise<"signed-in" | "confirm-email">;
  redeemInvite(code: string, email: string, password: string, fullName: string): Promise<void>;
  joinByInvite(code: string): Promise<void>;
  signOut(): Promise<void>;
  refreshUser(): Promise<void>;
  clearError(): void;
  setLegalBlocking(titles: string[]): void;
}

/** The signed-in user of a snapshot; hands the shop's unit system on to this computer's units. */
export function toSessionUser(snapshot: AuthSnapshot): SessionUser {
  const { user, profile, shop } = snapshot;
  adoptShopUnits(shop?.units ?? null);
  return {
    id: user.id,
    email: user.email ?? profile.email ?? "",
    shopId: profile.shop_id ?? null,
    shopName: shop?.name ?? null,
    role: profile.role,
    mustChangePassword: profile.must_change_password === true,
  };
}

/**
 * This computer's identifier: made once inside the desktop shell and kept in
 * local storage; null outside the shell or when storage fails.
 */
export function computerFingerprint(): string | null {
  if (!inDesktopShell) return null;
  const storage = localStore();
  if (!storage) return null;
  try {
    const kept = storage.getItem(fingerprintKey);
    if (kept) return kept;
    const made = globalThis.crypto.randomUUID();
    storage.setItem(fingerprintKey, made);
    return storage.getItem(fingerprintKey) === made ? made : null;
  } catch {
    return null;
  }
}

/** The fields that change with the user: the user, its shop's support window and the clock skew. */
function withUser(client: ServiceClient, snapshot: AuthSnapshot | null): Pick<SessionState, "user" | "supportUntil" | "clockSkew"> {
  const until = snapshot?.shop?.support_until;
  return {
    user: snapshot ? toSessionUser(snapshot) : null,
    supportUntil: typeof until === "string" && until !== "" ? until : null,
    clockSkew: client.driver.clockSkew,
  };
}

function noService(): Error {
  return new Error(noServiceText);
}

/** The service client; without one the store shows why and the call is refused. */
function requireClient(set: (partial: Partial<SessionState>) => void): ServiceClient {
  const client = serviceClient();
  if (!client) {
    set({ error: noServiceText });
    throw noService();
  }
  return client;
}

export const sessionStore = create<SessionState>()((set, get) => ({
  ready: false,
  busy: false,
  user: null,
  error: null,
  machineLabel: null,
  fingerprint: null,
  legalBlocking: [],
  clockSkew: 0,
  supportUntil: null,

  async init(shellFacts) {
    const [fingerprint, info] = await Promise.all([
      Promise.resolve()
        .then(computerFingerprint)
        .catch(() => null),
      (shellFacts ?? shellInfo()).catch(() => null),
    ]);
    set({ fingerprint, machineLabel: info?.hostname ?? null });
    const client = serviceClient();
    if (!client) {
      log.warn("no ZEFT service is configured; the workspace opens without an account");
      set({ ready: true });
      return;
    }
    let snapshot: AuthSnapshot | null = null;
    try {
      snapshot = await client.auth.current();
    } catch {
      snapshot = null;
    }
    if (snapshot) set(withUser(client, snapshot));
    set({ ready: true });
  },

  async signIn(email, password) {
    const client = serviceClient();
    if (!client) {
      set({ error: noServiceText });
      return;
    }
    set({ busy: true, error: null });
    try {
      const snapshot = await client.auth.signIn(email, password);
      set(withUser(client, snapshot));
    } catch (thrown) {
      const error = toZeftError(thrown);
      set({ error: error.message, user: null, supportUntil: null });
      throw error;
    } finally {
      set({ busy: false });
    }
  },

  async signUp(email, password, fullName) {
    const client = requireClient(set);
    set({ busy: true, error: null });
    try {
      try {
        await client.auth.signUp(email, password, fullName);
      } catch (thrown) {
        const error = toZeftError(thrown);
        set({ error: error.message });
        throw error;
      }
      try {
        const snapshot = await client.auth.signIn(email, password);
        set(withUser(client, snapshot));
        return "signed-in";
      } catch {
        return "confirm-email";
      }
    } finally {
      set({ busy: false });
    }
  },

  async redeemInvite(code, email, password, fullName) {
    const client = requireClient(set);
    set({ busy: true, error: null });
    try {
      try {
        await client.auth.signUp(email, password, fullName);
      } catch {
        // the account may exist already
      }
      const snapshot = await client.auth.signIn(email, password);
      set(withUser(client, snapshot));
      await client.auth.acceptInvite(code.trim());
      await get().refreshUser();
      // refreshUser keeps its failure in `error`; the invitation then did not complete
      const after = get().error;
      if (after !== null) throw new ZeftError("ZEFT_UNKNOWN", after);
    } catch (thrown) {
      const error = toZeftError(thrown);
      set({ error: error.message });
      throw error;
    } finally {
      set({ busy: false });
    }
  },

  async joinByInvite(code) {
    const client = serviceClient();
    if (!client) throw noService();
    set({ busy: true, error: null });
    try {
      await client.auth.acceptInvite(code.trim());
    } finally {
      set({ busy: false });
    }
    await get().refreshUser();
  },

  async signOut() {
    const client = serviceClient();
    if (client) {
      try {
        await client.auth.signOut();
      } catch {
        // signed out here whatever the service says
      }
    }
    set({ user: null, error: null, supportUntil: null });
  },

  async refreshUser() {
    const client = serviceClient();
    if (!client) return;
    set({ busy: true });
    try {
      const snapshot = await client.auth.current();
      if (!snapshot) set({ user: null, supportUntil: null, clockSkew: client.driver.clockSkew });
      else set({ ...withUser(client, snapshot), error: null });
    } catch (thrown) {
      set({ error: toZeftError(thrown).message });
    } finally {
      set({ busy: false });
    }
  },

  clearError() {
    set({ error: null });
  },

  setLegalBlocking(titles) {
    set({ legalBlocking: [...titles] });
  },
}));
