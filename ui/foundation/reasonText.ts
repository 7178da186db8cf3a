// The one text of anything thrown that the operator is shown: what a failure
// says about itself, in the first of these forms that says something.

export const noReasonText = "no reason given";

function stringForm(thrown: unknown): string {
  try {
    return String(thrown);
  } catch {
    return "";
  }
}

/**
 * A text, trimmed; an error's message, trimmed; an object's text `message`,
 * trimmed; the object's JSON unless "{}" or "null"; the string form unless it
 * is empty, "undefined" or "null" (or an object's generic "[object …]");
 * otherwise "no reason given".
 */
export function reasonText(thrown: unknown): string {
  if (typeof thrown === "string") {
    const text = thrown.trim();
    return text === "" ? noReasonText : text;
  }
  if (thrown instanceof Error && thrown.message.trim() !== "") return thrown.message.trim();
  const isObject = thrown !== null && (typeof thrown === "object" || typeof thrown === "function");
  if (isObject) {
    let message: unknown;
    try {
      message = (thrown as { message?: unknown }).message;
    } catch {
      message = undefined;
    }
    if (typeof message === "string" && message.trim() !== "") return message.trim();
    let json: string | undefined;
    try {
      json = JSON.stringify(thrown);
    } catch {
      json = undefined;
    }
    if (json !== undefined && json !== "{}" && json !== "null") return json;
  }
  const plain = stringForm(thrown);
  if (plain === "" || plain === "undefined" || plain === "null") return noReasonText;
  if (isObject && /^\[object [^\]]*\]$/.test(plain)) return noReasonText;
  return plain;
}
