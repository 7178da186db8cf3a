// /auth/*: password sign-in over bcrypt hashes in the database, HS256 access
// tokens and rotating refresh tokens stored as SHA-256 digests.
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { SignJWT, errors as joseErrors, jwtVerify } from "jose";
import type { Clock } from "./clock.ts";
import type { Claims, Database } from "./db.ts";
import { HttpError, gatewayError } from "./errors.ts";
import type { RunSql } from "./table.ts";

export const minPasswordLength = 8;

export interface AuthSettings {
  autoConfirm: boolean;
  accessTtlSeconds: number;
}

interface AccountRow {
  id: string;
  email: string;
  full_name: string | null;
  confirmed: boolean;
}

function authError(status: number, code: string, message: string): HttpError {
  return new HttpError(status, { code, message });
}

function digest(token: string): string {
  return createHash("sha256").update(token).digest("hex");
}

function userOf(account: AccountRow) {
  return { id: account.id, email: account.email, user_metadata: { full_name: account.full_name } };
}

function text(body: Record<string, unknown>, key: string): string | null {
  const value = body[key];
  return typeof value === "string" ? value : null;
}

export class Auth {
  readonly settings: AuthSettings;
  /**
   * Sign-ins ended by a password change: their access tokens are refused from then on. Kept in
   * memory only: the signing key is new at every start, so no token outlives the process anyway.
   */
  private readonly endedSessions = new Set<string>();

  constructor(
    private readonly db: Database,
    private readonly secret: Uint8Array,
    private readonly clock: Clock,
    /** The settings a start (and a test reset) begins with. */
    readonly defaults: AuthSettings = { autoConfirm: true, accessTtlSeconds: 3600 },
  ) {
    this.settings = { ...defaults };
  }

  /** The claims of a bearer token; a bad or expired one, or one of an ended sign-in, is refused with 401 PGRST301. */
  async verify(token: string): Promise<Claims> {
    let claims: Claims;
    try {
      const { payload } = await jwtVerify(token, this.secret, { algorithms: ["HS256"], currentDate: this.clock.now() });
      if (typeof payload.sub !== "string" || payload.typ !== undefined) throw new Error("not an access token");
      claims = payload as Claims;
    } catch (error) {
      const expired = error instanceof joseErrors.JWTExpired;
      throw gatewayError(401, "PGRST301", expired ? "JWT expired" : "Invalid JWT");
    }
    // The page that holds it signs in again, as after an expiry.
    if (typeof claims.session_id === "string" && this.endedSessions.has(claims.session_id)) throw gatewayError(401, "PGRST301", "JWT expired");
    return claims;
  }

  /** A short-lived token for a signed object address. */
  signObject(bucket: string, path: string, expiresIn: number): Promise<string> {
    const now = this.clock.nowSeconds();
    return new SignJWT({ typ: "object", bucket, path }).setProtectedHeader({ alg: "HS256" }).setIssuedAt(now).setExpirationTime(now + expiresIn).sign(this.secret);
  }

  /** Whether the token signs that object now. */
  async objectTokenValid(token: string, bucket: string, path: string): Promise<boolean> {
    try {
      const { payload } = await jwtVerify(token, this.secret, { algorithms: ["HS256"], currentDate: this.clock.now() });
      return payload.typ === "object" && payload.bucket === bucket && payload.path === path;
    } catch {
      return false;
    }
  }

  /** A new session for the account; its refresh token is stored in the caller's transaction. */
  private async session(account: AccountRow, run: RunSql, sessionId: string = randomUUID()) {
    const iat = this.clock.nowSeconds();
    const exp = iat + this.settings.accessTtlSeconds;
    const access = await new SignJWT({ email: account.email, session_id: sessionId })
      .setProtectedHeader({ alg: "HS256", typ: "JWT" })
      .setSubject(account.id)
      .setIssuedAt(iat)
      .setExpirationTime(exp)
      .sign(this.secret);
    const refresh = randomBytes(32).toString("base64url");
    await run("SELECT auth.store_refresh($1::uuid, $2, $3::uuid)", [account.id, digest(refresh), sessionId]);
    return {
      access_token: access,
      token_type: "bearer",
      expires_in: this.settings.accessTtlSeconds,
      expires_at: exp,
      refresh_token: refresh,
      user: userOf(account),
    };
  }

  private checkPassword(password: string | null): string {
    if (password === null || [...password].length < minPasswordLength) {
      throw authError(422, "weak_password", "ZEFT_WEAK_PASSWORD: A password needs at least 8 characters.");
    }
    return password;
  }

  async signUp(body: Record<string, unknown>) {
    const email = text(body, "email")?.trim().toLowerCase() ?? "";
    if (!/^[^\s@]+@[^\s@]+$/.test(email)) throw authError(400, "validation_failed", "That is not a valid email address.");
    const password = this.checkPassword(text(body, "password"));
    const fullName = text(body, "full_name");
    try {
      return await this.db.asGateway(async (run) => {
        const result = await run("SELECT * FROM auth.sign_up($1, $2, $3, $4)", [email, password, fullName, this.settings.autoConfirm]);
        const account = result.rows[0] as unknown as AccountRow;
        return account.confirmed ? this.session(account, run) : { user: userOf(account) };
      });
    } catch (error) {
      if ((error as { code?: string }).code === "23505") throw authError(422, "user_already_exists", "User already registered");
      throw error;
    }
  }

  async signIn(body: Record<string, unknown>) {
    const email = text(body, "email") ?? "";
    const password = text(body, "password") ?? "";
    return this.db.asGateway(async (run) => {
      const result = await run("SELECT * FROM auth.check_password($1, $2)", [email, password]);
      const account = result.rows[0] as unknown as AccountRow | undefined;
      if (!account) throw authError(400, "invalid_credentials", "Invalid login credentials");
      if (!account.confirmed) throw authError(400, "email_not_confirmed", "Email not confirmed");
      return this.session(account, run);
    });
  }

  async refresh(body: Record<string, unknown>) {
    const token = text(body, "refresh_token");
    const invalid = () => authError(400, "invalid_grant", "Invalid Refresh Token: Refresh Token Not Found");
    if (!token) throw invalid();
    // Spending the old token and storing the new one commit together.
    return this.db.asGateway(async (run) => {
      const spent = await run("SELECT account_id, session_id FROM auth.spend_refresh($1)", [digest(token)]);
      const id = spent.rows[0]?.account_id;
      const sessionId = spent.rows[0]?.session_id;
      if (typeof id !== "string") throw invalid();
      const found = await run("SELECT * FROM auth.account_by_id($1::uuid)", [id]);
      const account = found.rows[0] as unknown as AccountRow | undefined;
      if (!account) throw invalid();
      return this.session(account, run, typeof sessionId === "string" ? sessionId : undefined);
    });
  }

  async signOut(body: Record<string, unknown>) {
    const token = text(body, "refresh_token");
    if (token) await this.db.asGateway((run) => run("SELECT auth.revoke_refresh($1)", [digest(token)]));
    return {};
  }

  async updateUser(claims: Claims | null, body: Record<string, unknown>) {
    if (claims === null) throw authError(401, "no_authorization", "This needs a signed-in user.");
    const password = body.password === undefined ? null : this.checkPassword(text(body, "password"));
    const data = body.data;
    const fullName = typeof data === "object" && data !== null ? text(data as Record<string, unknown>, "full_name") : null;
    // A new password ends every other sign-in of the account, its refresh and its access tokens;
    // the one that changed it stays.
    const keep = typeof claims.session_id === "string" && /^[0-9a-f-]{36}$/.test(claims.session_id) ? claims.session_id : null;
    const { updated, ended } = await this.db.asGateway(async (run) => {
      const updated = await run("SELECT * FROM auth.update_account($1::uuid, $2, $3)", [claims.sub, password, fullName]);
      if (password === null || updated.rows.length === 0) return { updated, ended: [] as string[] };
      const revoked = await run("SELECT session_id FROM auth.revoke_other_sessions($1::uuid, $2::uuid) AS session_id", [claims.sub, keep]);
      return { updated, ended: revoked.rows.map((row) => String(row.session_id)) };
    });
    // Only once the change has committed.
    for (const session of ended) this.endedSessions.add(session);
    const account = updated.rows[0] as unknown as AccountRow | undefined;
    if (!account) throw authError(404, "user_not_found", "User not found");
    return userOf(account);
  }
}
