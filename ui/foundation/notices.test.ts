import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ZeftError } from "./errors";
import { noticeStore, notify, reportFailure } from "./notices";

const texts = () => noticeStore.getState().notices.map((n) => n.text);

beforeEach(() => {
  vi.useFakeTimers();
  noticeStore.getState().clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("noticeStore", () => {
  it("keeps the last four of five, dropping the first before its time runs out", () => {
    for (const t of ["1", "2", "3", "4", "5"]) noticeStore.getState().push({ kind: "info", text: t, ttl: 60_000 });
    expect(texts()).toEqual(["2", "3", "4", "5"]);
  });

  it("gives running ids and removes a notice when its time runs out", () => {
    const a = noticeStore.getState().push({ kind: "info", text: "a", ttl: 1000 });
    const b = noticeStore.getState().push({ kind: "info", text: "b", ttl: 0 });
    const c = noticeStore.getState().push({ kind: "info", text: "c" });
    expect(b).toBe(a + 1);
    expect(c).toBe(a + 2);
    vi.advanceTimersByTime(999);
    expect(texts()).toEqual(["a", "b", "c"]);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual(["b", "c"]);
    vi.advanceTimersByTime(10 * 60_000);
    expect(texts()).toEqual(["b", "c"]);
  });

  it("a timer that fires after its notice was dismissed removes nothing else", () => {
    const a = noticeStore.getState().push({ kind: "info", text: "a", ttl: 1000 });
    noticeStore.getState().dismiss(a);
    noticeStore.getState().push({ kind: "info", text: "b" });
    vi.advanceTimersByTime(1000);
    expect(texts()).toEqual(["b"]);
    const before = noticeStore.getState().notices;
    noticeStore.getState().dismiss(12345);
    expect(noticeStore.getState().notices).toBe(before);
  });
});

describe("notify", () => {
  it("shows a translated success notice for 6 s by default", () => {
    notify("Create");
    expect(noticeStore.getState().notices[0]).toMatchObject({ kind: "success", text: "Создать", ttl: 6000 });
    vi.advanceTimersByTime(6000);
    expect(texts()).toEqual([]);
  });

  it("keeps an error notice and leaves its detail untranslated", () => {
    notify("Cancel", "error", "Create");
    expect(noticeStore.getState().notices[0]).toMatchObject({ kind: "error", text: "Отмена", ttl: 0, detail: "Create" });
    vi.advanceTimersByTime(60 * 60_000);
    expect(texts()).toEqual(["Отмена"]);
  });
});

describe("reportFailure", () => {
  it.each([
    ["ZEFT_DENIED", "error", 0, "error", { code: "ZEFT_DENIED", detail: "" }],
    ["ZEFT_CONFLICT", "error", 9000, "error", { code: "ZEFT_CONFLICT", detail: "" }],
    ["ZEFT_INTERNAL", "warn", 9000, "warn", { code: "ZEFT_INTERNAL" }],
    ["ZEFT_OFFLINE", "warn", 9000, "warn", { code: "ZEFT_OFFLINE" }],
    ["ZEFT_UNAUTHENTICATED", "error", 0, "error", { code: "ZEFT_UNAUTHENTICATED", detail: "Войдите через верхнюю панель." }],
  ] as const)("%s: a %s notice for %d ms and a %s line", (code, kind, ttl, level, fields) => {
    const spy = vi.spyOn(console, level).mockImplementation(() => {});
    const view = reportFailure(new ZeftError(code), "Starting this cut");
    expect(view.kind).toBe(kind);
    expect(spy).toHaveBeenCalledWith(`Starting this cut failed ${JSON.stringify(fields)}`);
    const notice = noticeStore.getState().notices[0];
    expect(notice).toMatchObject({ kind, text: view.text, ttl });
    expect(notice?.detail).toBe(view.detail);
    vi.advanceTimersByTime(9000);
    expect(texts()).toHaveLength(ttl === 0 ? 1 : 0);
  });
});
