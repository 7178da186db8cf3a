import { describe, expect, it } from "vitest";
import { translate } from "./translate";
import {
  ZeftError,
  describeFailure,
  edgeFunctionError,
  errorMessage,
  httpStatusToErrorCode,
  knownErrorCodes,
  lowerFirst,
  pgCodeToErrorCode,
  toZeftError,
} from "./errors";

describe("the code vocabulary", () => {
  it("has the 47 known codes, each with its own sentence", () => {
    expect(knownErrorCodes).toHaveLength(47);
    for (const code of knownErrorCodes) {
      expect(code).toMatch(/^ZEFT_[A-Z_]+$/);
      expect(errorMessage(code)).not.toBe("Unexpected error.");
    }
    expect(errorMessage("ZEFT_UNKNOWN")).toBe("Unexpected error.");
    expect(errorMessage("ZEFT_PLOT_FAILED")).toBe("Unexpected error.");
    expect(errorMessage("ZEFT_DENIED")).toMatch(/^The server refused that\. \S/);
  });

  it("makes errors with the default sentence unless a message is given", () => {
    const e = new ZeftError("ZEFT_OFFLINE");
    expect(e).toBeInstanceOf(Error);
    expect(e.name).toBe("ZeftError");
    expect(e.message).toBe("No connection to the ZEFT service.");
    expect(e.isTransient && e.isQueueable).toBe(true);
    expect(new ZeftError("ZEFT_INTERNAL", "").message).toBe("");
    expect(new ZeftError("ZEFT_INTERNAL").isQueueable).toBe(false);
    expect(new ZeftError("ZEFT_INTERNAL").isTransient).toBe(true);
    expect(new ZeftError("ZEFT_CONFLICT").isTransient).toBe(false);
  });
});

describe("pgCodeToErrorCode and httpStatusToErrorCode", () => {
  it.each([
    ["42501", "ZEFT_DENIED"],
    ["23505", "ZEFT_CONFLICT"],
    ["23503", "ZEFT_BAD_INPUT"],
    ["23502", "ZEFT_BAD_INPUT"],
    ["23514", "ZEFT_BAD_INPUT"],
    ["22P02", "ZEFT_BAD_INPUT"],
    ["22023", "ZEFT_BAD_INPUT"],
    ["PGRST301", "ZEFT_UNAUTHENTICATED"],
    ["PGRST116", "ZEFT_NOT_FOUND"],
    ["08006", "ZEFT_OFFLINE"],
    ["08000", "ZEFT_OFFLINE"],
    ["57P01", "ZEFT_OFFLINE"],
    ["57P02", null],
    ["404", null],
    ["", null],
  ])("database code %j → %s", (code, expected) => {
    expect(pgCodeToErrorCode(code)).toBe(expected);
  });

  it.each([
    [401, "ZEFT_UNAUTHENTICATED"],
    [403, "ZEFT_DENIED"],
    [404, "ZEFT_NOT_FOUND"],
    [409, "ZEFT_CONFLICT"],
    [413, "ZEFT_FILE_TOO_LARGE"],
    [429, "ZEFT_TOO_SOON"],
    [500, "ZEFT_INTERNAL"],
    [503, "ZEFT_INTERNAL"],
    [400, null],
    [499, null],
    [0, null],
  ])("HTTP %d → %s", (status, expected) => {
    expect(httpStatusToErrorCode(status)).toBe(expected);
  });
});

describe("toZeftError", () => {
  it("returns a ZeftError unchanged, the same object", () => {
    const e = new ZeftError("ZEFT_CONFLICT");
    expect(toZeftError(e)).toBe(e);
  });

  const long = "x".repeat(200);
  const cases: Array<[string, unknown, string, string, string?]> = [
    // coded texts
    ["a coded text", "ZEFT_CONFLICT: name taken", "ZEFT_CONFLICT", "name taken"],
    ["a bare code", "ZEFT_CONFLICT", "ZEFT_CONFLICT", "That already exists."],
    ["words before the code", "rpc failed: ZEFT_NOT_FRIENDS: ask first", "ZEFT_NOT_FRIENDS", "ask first"],
    ["a code without a colon keeps the rest", "ZEFT_CONFLICT  x", "ZEFT_CONFLICT", "  x"],
    ["only the first token counts", "ZEFT_PLOT_FAILED: ZEFT_INTERNAL", "ZEFT_UNKNOWN", "ZEFT_PLOT_FAILED: ZEFT_INTERNAL"],
    [
      "a wrapper's unavailable text stays unknown",
      "ZEFT_UNAVAILABLE: driver installation needs the desktop app",
      "ZEFT_UNKNOWN",
      "ZEFT_UNAVAILABLE: driver installation needs the desktop app",
    ],
    ["an error's message", new Error("ZEFT_NO_SHOP: no shop"), "ZEFT_NO_SHOP", "no shop"],
    // network failures
    ["failed to fetch in any case", new TypeError("Failed To Fetch"), "ZEFT_OFFLINE", "No connection to the ZEFT service."],
    ["a timeout", "request timeout after 30s", "ZEFT_OFFLINE", "No connection to the ZEFT service."],
    ["a connection refusal", "connect ECONNREFUSED 127.0.0.1:443", "ZEFT_OFFLINE", "No connection to the ZEFT service."],
    ["an abort by name", { name: "AbortError", message: "" }, "ZEFT_OFFLINE", "No connection to the ZEFT service."],
    ["a function fetch error", { name: "FunctionsFetchError", message: "x" }, "ZEFT_OFFLINE", "No connection to the ZEFT service."],
    ["a word inside a longer word", "unaborted", "ZEFT_OFFLINE", "No connection to the ZEFT service."],
    // database codes
    ["a unique violation", { code: "23505", message: "dup key" }, "ZEFT_CONFLICT", "That already exists. (dup key)"],
    ["insufficient privilege", { code: "42501", message: "rls" }, "ZEFT_DENIED", errorMessage("ZEFT_DENIED")],
    ["a lost connection", { code: "08006", message: "conn lost" }, "ZEFT_OFFLINE", "No connection to the ZEFT service. (conn lost)"],
    ["a long raw text is not appended", { code: "23505", message: long }, "ZEFT_CONFLICT", "That already exists."],
    [
      "a raw text of 199 characters is appended",
      { code: "23505", message: "y".repeat(199) },
      "ZEFT_CONFLICT",
      `That already exists. (${"y".repeat(199)})`,
    ],
    // HTTP statuses
    ["status 413", { status: 413, message: "big" }, "ZEFT_FILE_TOO_LARGE", "That file is too large to store. (big)"],
    ["status 429", { status: 429, message: "slow" }, "ZEFT_TOO_SOON", errorMessage("ZEFT_TOO_SOON")],
    ["status 502 with no message", { status: 502, message: "" }, "ZEFT_INTERNAL", "Something went wrong on our side."],
    ["statusCode 401", { statusCode: 401, message: "jwt" }, "ZEFT_UNAUTHENTICATED", "Sign in to continue."],
    ["a text code 404", { code: "404", message: "gone" }, "ZEFT_NOT_FOUND", "Not found. (gone)"],
    ["status 0 ends the status step", { status: 0, code: "404", message: "m" }, "ZEFT_UNKNOWN", "m"],
    ["a gateway code network without network words", { code: "network", message: "boom" }, "ZEFT_UNKNOWN", "boom"],
    ["status 400", { status: 400, message: "bad" }, "ZEFT_UNKNOWN", "bad"],
    // gateway answers: the body's code in place of the status
    ["a gateway 503 with a code nothing maps", { code: "PGRST003", message: "no answer in time", httpStatus: 503 }, "ZEFT_INTERNAL", "Something went wrong on our side."],
    ["a gateway 500 lost connection", { code: "XX000", message: "Internal error", httpStatus: 500 }, "ZEFT_INTERNAL", "Something went wrong on our side."],
    ["a gateway 503 restart", { code: "57P03", message: "the database system is starting up", httpStatus: 503 }, "ZEFT_INTERNAL", "Something went wrong on our side."],
    ["a gateway 500 with a mapped code keeps it", { code: "57P01", message: "shut down", httpStatus: 500 }, "ZEFT_OFFLINE", "No connection to the ZEFT service. (shut down)"],
    ["a gateway 503 whose code maps keeps it", { code: "PGRST116", message: "0 rows", httpStatus: 503 }, "ZEFT_NOT_FOUND", "Not found. (0 rows)"],
    ["a gateway 400 with a code nothing maps", { code: "P0001", message: "raised", httpStatus: 400 }, "ZEFT_UNKNOWN", "raised"],
    ["a gateway 404 with a code nothing maps", { code: "PGRST202", message: "no function", httpStatus: 404 }, "ZEFT_UNKNOWN", "no function"],
    // anything else
    ["an unknown code", "ZEFT_SOMETHING_NEW: hi", "ZEFT_UNKNOWN", "ZEFT_SOMETHING_NEW: hi"],
    ["a plain text", "it broke", "ZEFT_UNKNOWN", "it broke"],
    ["nothing at all", undefined, "ZEFT_UNKNOWN", "[object Object]"],
    ["null", null, "ZEFT_UNKNOWN", "[object Object]"],
    ["a number", 42, "ZEFT_UNKNOWN", "42"],
    ["an empty message counts", { message: "", code: "x" }, "ZEFT_UNKNOWN", ""],
    [
      "a command error object with a known code",
      { code: "ZEFT_PLOT_NO_DRIVER", message: "ZEFT_NOT_FOUND: no such driver", subject: null },
      "ZEFT_NOT_FOUND",
      "no such driver",
    ],
  ];
  it.each(cases)("%s", (_name, thrown, code, message) => {
    const e = toZeftError(thrown);
    expect(e.code).toBe(code);
    expect(e.message).toBe(message);
    expect(e.cause).toBe(thrown);
    expect(e.field).toBeUndefined();
  });

  it("reads the refused field of a shop application", () => {
    const e = toZeftError("ZEFT_INVALID_APPLICATION: businessName is too short");
    expect(e.code).toBe("ZEFT_INVALID_APPLICATION");
    expect(e.field).toBe("businessName");
    expect(e.message).toBe("businessName is too short");
    const bare = toZeftError("ZEFT_INVALID_APPLICATION");
    expect(bare.field).toBeUndefined();
    expect(bare.message).toBe("One of the details on this application was not accepted.");
    expect(toZeftError("ZEFT_INVALID_APPLICATION: 1abc why").field).toBeUndefined();
    expect(toZeftError("ZEFT_INVALID_APPLICATION: alone").field).toBeUndefined();
  });
});

describe("edgeFunctionError", () => {
  const cause = new Error("raw");
  it("reads a coded body, a missing function and anything else", () => {
    const missing = edgeFunctionError(404, {}, cause);
    expect(missing?.code).toBe("ZEFT_SERVICE_MISSING");
    expect(missing?.cause).toBe(cause);
    const email = edgeFunctionError(400, { code: "ZEFT_BAD_EMAIL", message: "" }, cause);
    expect(email?.code).toBe("ZEFT_BAD_EMAIL");
    expect(email?.message).toBe("That is not a valid email address.");
    expect(email?.cause).toBe("ZEFT_BAD_EMAIL: ");
    expect(edgeFunctionError(404, { code: "ZEFT_CONFLICT", message: "dup" }, cause)?.message).toBe("dup");
    expect(edgeFunctionError(400, { code: "ZEFT_NEW_THING", message: "m" }, cause)?.code).toBe("ZEFT_UNKNOWN");
    expect(edgeFunctionError(400, { error: "x" }, cause)).toBeNull();
    expect(edgeFunctionError(500, null, cause)).toBeNull();
  });
});

describe("lowerFirst", () => {
  it.each([
    ["Sign in to continue.", "sign in to continue."],
    ["ZEFT is busy", "ZEFT is busy"],
    ["USB port gone", "USB port gone"],
    ["404 page", "404 page"],
    ["A file", "a file"],
    ["Войдите, чтобы", "войдите, чтобы"],
    ["ZEFT's mail", "zEFT's mail"],
    [" Leading blank", " Leading blank"],
    ["", ""],
  ])("%j → %j", (text, expected) => {
    expect(lowerFirst(text)).toBe(expected);
  });
});

describe("describeFailure", () => {
  it("describes an offline failure with the fixed texts, whatever its message", () => {
    const view = describeFailure(new ZeftError("ZEFT_OFFLINE", "whatever"), "Starting this cut");
    expect(view).toEqual({
      code: "ZEFT_OFFLINE",
      kind: "warn",
      text: "Начало резки: не удалось связаться с сервисом ZEFT — этот компьютер офлайн.",
      detail: "Работа на экране не пострадала. Попробуйте снова, когда связь вернётся.",
      transient: true,
      denied: false,
    });
  });

  it("describes an internal failure as a warning with its hint", () => {
    const view = describeFailure("ZEFT_INTERNAL", "Save");
    expect(view.kind).toBe("warn");
    expect(view.transient).toBe(true);
    expect(view.text).toBe("Сохранить — что-то пошло не так на нашей стороне.");
    expect(view.detail).toBe("Ничего не изменилось. Попробуйте ещё раз чуть позже.");
  });

  it("describes a denied failure as an error with its hint", () => {
    const view = describeFailure("ZEFT_UNAUTHENTICATED", "Delete");
    expect(view).toMatchObject({ kind: "error", denied: true, transient: false, detail: "Войдите через верхнюю панель." });
    expect(view.text).toBe(`${translate("Delete")} — войдите, чтобы продолжить.`);
  });

  it("falls back to the unexpected-error sentence for an empty unknown message", () => {
    const view = describeFailure(new ZeftError("ZEFT_UNKNOWN", ""), "Delete");
    expect(view.text).toBe(`${translate("Delete")} — непредвиденная ошибка.`);
    expect(view.kind).toBe("error");
    expect(view.detail).toBeUndefined();
  });

  it("passes an already translated action through unchanged", () => {
    expect(describeFailure("ZEFT_CONFLICT", "Сохранить").text).toBe("Сохранить — такое уже есть.");
  });
});
