import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translate } from "../../foundation/translate";

// Each case loads the reader afresh, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
  vi.doUnmock("./texts/privacy.md?raw");
  vi.resetModules();
});

async function harness() {
  const { LegalReader } = await import("./LegalReader");
  function Page() {
    const { open, reader } = LegalReader();
    return (
      <>
        <button onClick={() => open("eula")}>eula</button>
        <button onClick={() => open("privacy")}>privacy</button>
        <button onClick={() => open("terms")}>terms</button>
        {reader}
      </>
    );
  }
  render(<Page />);
  // the modules as the reader loaded them
  return (await import("../../foundation/notices")).noticeStore;
}

const reader = () => screen.queryByTestId("consent-reader");

describe("the legal reader", () => {
  it("shows Reading… first, then the text under the document's title; Close closes it", async () => {
    await harness();
    expect(reader()).toBeNull();
    fireEvent.click(screen.getByText("eula"));
    expect(reader()!.textContent).toContain(translate("Reading…"));
    expect(reader()!.textContent).toContain(translate("Terms of Service and Licence Agreement"));
    await waitFor(() => expect(screen.getByTestId("consent-text").textContent).toMatch(/^> \*\*/));
    expect(screen.getByTestId("consent-text").tagName).toBe("PRE");
    fireEvent.click(screen.getByTestId("consent-close"));
    expect(reader()).toBeNull();
  });

  it("an unknown code shows an empty text under the terms of service's title", async () => {
    await harness();
    fireEvent.click(screen.getByText("terms"));
    await waitFor(() => expect(screen.getByTestId("consent-text").textContent).toBe(""));
    expect(reader()!.textContent).toContain(translate("Terms of Service and Licence Agreement"));
  });

  it("a text that fails to load is reported and the reader stays on Reading…", async () => {
    vi.doMock("./texts/privacy.md?raw", () => {
      throw new Error("chunk missing");
    });
    const notices = await harness();
    fireEvent.click(screen.getByText("privacy"));
    await waitFor(() => expect(notices.getState().notices).toHaveLength(1));
    expect(notices.getState().notices[0]!.text.startsWith(translate("Reading the agreement"))).toBe(true);
    expect(screen.queryByTestId("consent-text")).toBeNull();
    expect(reader()!.textContent).toContain(translate("Privacy Policy — the document"));
    expect(reader()!.textContent).toContain(translate("Reading…"));
  });

  it("a text arriving after its reader closed does not reopen it", async () => {
    await harness();
    fireEvent.click(screen.getByText("privacy"));
    fireEvent.click(screen.getByTestId("consent-close"));
    // The text the reader asked for (the loader keeps one promise a document): the
    // reader's own handling of it, asked for first, has run once it is awaited here.
    const { loadLegalText } = await import("./documents");
    await act(async () => {
      expect(await loadLegalText("privacy")).toMatch(/\S/);
    });
    expect(reader()).toBeNull();
  });
});
