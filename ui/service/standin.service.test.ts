// The UI's service tests reach the stand-in through happy-dom's own fetch, as
// a page served from http://localhost:3000 would (CORS included).
import { beforeEach, describe, expect, inject, it } from "vitest";
import { log, reset, type BaseSeed } from "../../standin/testing/index";

const url = inject("standinUrl");
let seed: BaseSeed;

beforeEach(async () => {
  seed = await reset(url, { seed: "base" });
});

describe("the service stand-in from the page", () => {
  it("answers a sign-in and a table read posted from http://localhost:3000", async () => {
    expect(window.location.origin).toBe("http://localhost:3000");
    const signin = await fetch(`${url}/auth/signin`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ email: seed.accounts.betaOwner.email, password: seed.password }),
    });
    expect(signin.status).toBe(200);
    const session = (await signin.json()) as { access_token: string; user: { id: string } };
    expect(session.user.id).toBe(seed.accounts.betaOwner.id);

    const shops = await fetch(`${url}/table/shops`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${session.access_token}` },
      body: JSON.stringify({ columns: "name, tier_detail:shop_tiers(code)", single: true }),
    });
    expect(await shops.json()).toEqual({ name: "Beta Wraps", tier_detail: { code: "gold" } });

    const entries = await log(url);
    expect(entries.map((e) => [e.path, e.headers.origin])).toEqual([
      ["/auth/signin", "http://localhost:3000"],
      ["/table/shops", "http://localhost:3000"],
    ]);
  });
});
