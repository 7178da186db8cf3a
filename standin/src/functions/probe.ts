// "probe": a service function for the stand-in's own tests. It answers who
// called with what, or refuses with the code it is asked for; it can first
// keep its database connection busy for sleepSeconds.
import { FunctionRefusal, registerFunction } from "./registry.ts";

export function registerProbeFunction(): void {
  registerFunction("probe", async ({ body, claims, query }) => {
    const request = (typeof body === "object" && body !== null ? body : {}) as { refuse?: unknown; status?: unknown };
    if (typeof request.refuse === "string" && /^ZEFT_[A-Z_]+$/.test(request.refuse)) {
      const status = typeof request.status === "number" ? request.status : 400;
      throw new FunctionRefusal(status, request.refuse as `ZEFT_${string}`, "The probe refuses on request.");
    }
    const sleep = (body as { sleepSeconds?: unknown } | null)?.sleepSeconds;
    if (typeof sleep === "number" && Number.isFinite(sleep) && sleep > 0) await query("SELECT pg_sleep($1)", [sleep]);
    const shop = await query("SELECT api.my_shop() AS shop", []);
    return { body, sub: claims?.sub ?? null, shop: shop.rows[0]?.shop ?? null };
  });
}
