// The current job under "zeft.job.v1": what counts as a stored job, renames,
// and a storage that refuses.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { currentJob, currentJobKey, currentJobStore, readStoredJob } from "./currentJob";

beforeEach(() => {
  localStorage.clear();
  currentJobStore.setState({ job: null });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("the stored job", () => {
  it.each([
    ["a job", '{"id":"j1","name":"Fleet"}', { id: "j1", name: "Fleet" }],
    ["a job without a name", '{"id":"j1"}', null],
    ["a number for an id", '{"id":1,"name":"Fleet"}', null],
    ["a text that is not JSON", "{oops", null],
    ["null", "null", null],
  ])("reads %s", (_name, stored, expected) => {
    localStorage.setItem(currentJobKey, stored);
    expect(readStoredJob()).toEqual(expected);
  });

  it("stores a job and removes the key for null", () => {
    currentJobStore.getState().setJob({ id: "j1", name: "Fleet" });
    expect(JSON.parse(localStorage.getItem(currentJobKey)!)).toEqual({ id: "j1", name: "Fleet" });
    expect(currentJob()).toEqual({ id: "j1", name: "Fleet" });
    currentJobStore.getState().setJob(null);
    expect(localStorage.getItem(currentJobKey)).toBeNull();
    expect(currentJob()).toBeNull();
  });
});

describe("renaming", () => {
  it("renames only the current job, and writes nothing for the same name", () => {
    currentJobStore.getState().setJob({ id: "j1", name: "Fleet" });
    const write = vi.spyOn(localStorage, "setItem");
    currentJobStore.getState().rename("j1", "Fleet");
    currentJobStore.getState().rename("j2", "Other");
    expect(write).not.toHaveBeenCalled();
    currentJobStore.getState().rename("j1", "Fleet 2");
    expect(write).toHaveBeenCalledTimes(1);
    expect(currentJob()).toEqual({ id: "j1", name: "Fleet 2" });
  });

  it("keeps the job in memory when the storage throws", () => {
    vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    vi.spyOn(localStorage, "removeItem").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    currentJobStore.getState().setJob({ id: "j1", name: "Fleet" });
    currentJobStore.getState().rename("j1", "Fleet 2");
    expect(currentJob()).toEqual({ id: "j1", name: "Fleet 2" });
    currentJobStore.getState().setJob(null);
    expect(currentJob()).toBeNull();
  });
});
