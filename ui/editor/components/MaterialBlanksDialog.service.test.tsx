// The dialog's remembered sizes against the service stand-in.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, inject, it } from "vitest";
import { reset, type BaseSeed } from "../../../standin/testing/index";
import { noticeStore } from "../../foundation/notices";
import { translate } from "../../foundation/translate";
import { resetServiceClientForTests, serviceClient, type ServiceClient } from "../../service/client";
import { MemoryLocks, MemoryStorage } from "../../service/testing/doubles";
import { blanksStore } from "../blanks/blanksStore";
import { MaterialBlanksDialog } from "./MaterialBlanksDialog";

const url = inject("standinUrl");
let client: ServiceClient;

const notices = () => noticeStore.getState().notices.map((n) => n.text);

beforeEach(async () => {
  const seed: BaseSeed = await reset(url, { seed: "base" });
  resetServiceClientForTests({ url, driver: "gateway", sessionStorage: new MemoryStorage(), locks: new MemoryLocks() });
  client = serviceClient()!;
  await client.auth.signIn(seed.accounts.alphaOwner.email, seed.password);
  localStorage.clear();
  blanksStore.getState().reload();
  noticeStore.getState().clear();
});

afterEach(() => {
  cleanup();
  resetServiceClientForTests(null);
});

describe("remembered blank sizes", () => {
  it("remembers a size, lists it under Saved sizes and forgets it", async () => {
    render(<MaterialBlanksDialog engine={null} onClose={() => {}} />);
    fireEvent.change(screen.getByLabelText(translate("Width")), { target: { value: "120" } });
    fireEvent.click(screen.getByRole("checkbox", { name: translate("Remember this size") }));
    fireEvent.click(screen.getByRole("button", { name: translate("Apply") }));
    await waitFor(() => expect(notices()).toContain(translate("Blank size remembered for this shop.")));
    expect(blanksStore.getState().active()).toMatchObject({ widthIn: 120, heightIn: 58 });
    cleanup();

    render(<MaterialBlanksDialog engine={null} onClose={() => {}} />);
    const saved = (await screen.findByLabelText(translate("Saved sizes"))) as HTMLSelectElement;
    const option = [...saved.options].find((o) => o.textContent === "120 × 58 in");
    expect(option).toBeTruthy();
    fireEvent.change(saved, { target: { value: option!.value } });
    fireEvent.click(screen.getByRole("button", { name: translate("Forget") }));
    await waitFor(() => expect(notices()).toContain(translate("Saved size forgotten.")));
    expect(await client.files.listLayouts()).toEqual([]);
    expect(screen.queryByLabelText(translate("Saved sizes"))).toBeNull();
  });
});
