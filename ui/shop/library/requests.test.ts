// The request block's own rules: which request tells the most, how a request
// reads in the list, what the form still needs and what it files.
import { describe, expect, it } from "vitest";
import { translate } from "../../foundation/translate";
import type { PatternRequest } from "../../service/shares";
import { mostTellingRequest, requestInput, requestStatusText, requestVehicle, sentText, stillNeeded, type RequestDraft } from "./requests";

const t = translate;

function request(id: string, status: string, createdAt: string, more: Partial<PatternRequest> = {}): PatternRequest {
  return {
    id,
    make: "Kia",
    model: "Rio",
    subModel: null,
    trim: null,
    yearStart: 2019,
    yearEnd: null,
    area: "other",
    note: null,
    status,
    declineReason: null,
    fulfilledPatternId: null,
    decidedAt: null,
    createdAt,
    photos: [],
    ...more,
  };
}

describe("mostTellingRequest", () => {
  it.each([
    ["drawn over everything", [["a", "pending", "2026-05-01"], ["b", "fulfilled", "2026-01-01"], ["c", "declined", "2026-04-01"]], "b"],
    ["declined over in progress and pending", [["a", "in_progress", "2026-05-01"], ["b", "declined", "2026-01-01"], ["c", "pending", "2026-06-01"]], "b"],
    ["in progress over pending", [["a", "pending", "2026-05-01"], ["b", "in_progress", "2026-01-01"]], "b"],
    ["the newest among equals", [["a", "pending", "2026-01-01"], ["b", "pending", "2026-03-01"], ["c", "pending", "2026-02-01"]], "b"],
    ["a known state over one it does not know", [["a", "archived", "2026-05-01"], ["b", "pending", "2026-01-01"]], "b"],
  ])("picks %s", (_name, rows, expected) => {
    expect(mostTellingRequest(rows.map(([id, status, at]) => request(id!, status!, at!)))?.id).toBe(expected);
  });

  it("answers none for no requests", () => {
    expect(mostTellingRequest([])).toBeNull();
  });
});

describe("a request in the list", () => {
  it.each([
    [{ subModel: "X-Line", yearEnd: 2023 }, "Kia Rio X-Line 2019–2023"],
    [{ subModel: "  " }, "Kia Rio 2019"],
  ])("names the vehicle %#", (more, expected) => {
    expect(requestVehicle(request("a", "pending", "2026-01-01", more))).toBe(expected);
  });

  it.each([
    ["fulfilled", null, t("drawn — look for it in the library")],
    ["declined", "Already in the library", t("declined — {why}", { why: "Already in the library" })],
    ["declined", " ", t("declined")],
    ["in_progress", null, t("being drawn")],
    ["on_hold", null, "on_hold"],
  ])("says what became of a %s request", (status, why, expected) => {
    expect(requestStatusText(request("a", status, "2026-01-01", { declineReason: why }))).toBe(expected);
  });
});

describe("the request form", () => {
  const draft = (more: Partial<RequestDraft>): RequestDraft => ({ make: "Kia", model: "Rio", subModel: "", trim: "", year: "2019", through: "", note: "", ...more });

  it.each([
    [{}, []],
    [{ year: "24" }, ["Year"]],
    [{ year: "20195" }, ["Year"]],
    [{ make: " ", model: "", year: "" }, ["Make", "Model", "Year"]],
    [{ year: " 2019 " }, []],
  ])("still needs %j: %j", (more, expected) => {
    expect(stillNeeded(draft(more))).toEqual(expected);
  });

  it("files trimmed texts, blanks as none and the years as numbers", () => {
    expect(requestInput(draft({ make: " Kia ", subModel: "  ", trim: " LX ", year: "2019", through: "2023", note: " mirrors\n" }))).toEqual({
      make: "Kia",
      model: "Rio",
      yearStart: 2019,
      yearEnd: 2023,
      subModel: null,
      trim: "LX",
      note: "mirrors",
    });
    expect(requestInput(draft({ through: " " })).yearEnd).toBeNull();
  });

  it("names the photographs that did not upload", () => {
    expect(sentText([])).toBe(t("Sent. ZEFT will answer in the library, and you can see it here."));
    expect(sentText(["rear"])).toBe(t("Sent, but the {sides} photo did not upload — the request itself is filed.", { sides: t("rear") }));
    expect(sentText(["front", "rear", "side"])).toBe(
      t("Sent, but the {sides} photos did not upload — the request itself is filed.", { sides: [t("front"), t("rear"), t("side")].join(` ${t("and")} `) }),
    );
  });
});
