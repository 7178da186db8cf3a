// "apply": files a shop application without an account, looks one up by its
// reference code, and previews an invitation by its code. Anonymous callers
// are welcome; every answer comes from SECURITY DEFINER procedures.
import { FunctionRefusal, registerFunction } from "./registry.ts";

const missing = (what: string) => new FunctionRefusal(400, "ZEFT_MISSING_FIELD", what);
const codedRaise = /^(ZEFT_[A-Z_]+): ?(.*)$/s;

/** A procedure's "ZEFT_<CODE>: <sentence>" refusal, answered as the function's own {code, message}. */
async function refusing<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    const match = codedRaise.exec(error instanceof Error ? error.message : "");
    if (match) throw new FunctionRefusal(409, match[1] as `ZEFT_${string}`, match[2]!);
    throw error;
  }
}

export function registerApplyFunction(): void {
  registerFunction("apply", async ({ body, query }) => {
    const request = (typeof body === "object" && body !== null ? body : {}) as Record<string, unknown>;
    switch (request.action) {
      case "submit": {
        const application = request.application;
        if (typeof application !== "object" || application === null || Array.isArray(application)) {
          throw missing("An application is required.");
        }
        const result = await refusing(() => query("SELECT standin.apply_submit($1::jsonb) AS filed", [JSON.stringify(application)]));
        return result.rows[0]?.filed;
      }
      case "status": {
        const code = typeof request.referenceCode === "string" ? request.referenceCode.trim() : "";
        if (code === "") throw missing("A reference code is required.");
        const result = await query("SELECT standin.apply_status($1) AS status", [code]);
        const status = result.rows[0]?.status;
        if (!status) throw new FunctionRefusal(404, "ZEFT_NOT_FOUND", "No application has that reference code.");
        return status;
      }
      case "invitePreview": {
        const code = typeof request.inviteCode === "string" ? request.inviteCode.trim() : "";
        if (code === "") throw missing("An invitation code is required.");
        const result = await query("SELECT standin.invite_preview($1) AS preview", [code]);
        const preview = result.rows[0]?.preview;
        if (!preview) throw new FunctionRefusal(404, "ZEFT_INVITE_INVALID", "That invite code is not valid.");
        return preview;
      }
      default:
        throw new FunctionRefusal(400, "ZEFT_BAD_INPUT", "Unknown apply action.");
    }
  });
}
