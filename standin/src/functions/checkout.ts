// "yookassa-checkout": starts paying for a film order. The stand-in records a
// pending order and answers a test-mode payment page on the provider's host;
// it calls nothing outside.
import { FunctionRefusal, registerFunction } from "./registry.ts";

const codedRaise = /^(ZEFT_[A-Z_]+): ?(.*)$/s;
const maxQuantity = 999;

export function registerCheckoutFunction(): void {
  registerFunction("yookassa-checkout", async ({ body, claims, query }) => {
    if (claims === null) throw new FunctionRefusal(401, "ZEFT_UNAUTHENTICATED", "Sign in to order film.");
    const request = (typeof body === "object" && body !== null && !Array.isArray(body) ? body : {}) as Record<string, unknown>;
    const code = typeof request.filmCode === "string" ? request.filmCode.trim() : "";
    if (code === "") throw new FunctionRefusal(400, "ZEFT_MISSING_FIELD", "Choose a film to order.");
    const quantity = request.quantity;
    if (typeof quantity !== "number" || !Number.isInteger(quantity) || quantity < 1 || quantity > maxQuantity) {
      throw new FunctionRefusal(400, "ZEFT_BAD_INPUT", `An order is for 1 to ${maxQuantity} rolls.`);
    }
    const disclosures = request.disclosures === undefined ? null : JSON.stringify(request.disclosures);
    try {
      const result = await query("SELECT standin.film_checkout($1, $2, $3::jsonb) AS checkout", [code, quantity, disclosures]);
      return result.rows[0]?.checkout;
    } catch (error) {
      const match = codedRaise.exec(error instanceof Error ? error.message : "");
      if (!match) throw error;
      const status = match[1] === "ZEFT_NOT_FOUND" ? 404 : match[1] === "ZEFT_UNAUTHENTICATED" ? 401 : 409;
      throw new FunctionRefusal(status, match[1] as `ZEFT_${string}`, match[2]!);
    }
  });
}
