import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { askStore, confirmAsk, promptAsk } from "./ask";
import { AskDialog } from "./AskDialog";
import { noticeStore } from "./notices";
import { Toasts } from "./Toasts";

afterEach(() => {
  cleanup();
  act(() => askStore.getState().answer(null));
});

describe("questions", () => {
  it("a newer question cancels the pending one", async () => {
    const first = confirmAsk("First?", "OK");
    const second = confirmAsk("Second?", "OK");
    await expect(first).resolves.toBe(false);
    const third = promptAsk("Name?", "Save", "x");
    await expect(second).resolves.toBe(false);
    askStore.getState().answer("  y  ");
    await expect(third).resolves.toBe("  y  ");
    expect(askStore.getState().pending).toBeNull();
  });

  it("a prompt cancelled by a newer question yields null, and answering with nothing pending does nothing", async () => {
    const prompt = promptAsk("Name?", "Save", "");
    const confirm = confirmAsk("Sure?", "Yes", { danger: true });
    await expect(prompt).resolves.toBeNull();
    expect(askStore.getState().pending).toMatchObject({ text: "Sure?", ok: "Yes", danger: true });
    askStore.getState().answer(true);
    await expect(confirm).resolves.toBe(true);
    expect(() => askStore.getState().answer(true)).not.toThrow();
  });
});

describe("AskDialog", () => {
  it("shows nothing without a question", () => {
    const { container } = render(<AskDialog />);
    expect(container.innerHTML).toBe("");
  });

  it("lays out a confirmation and focuses OK", async () => {
    vi.useFakeTimers();
    try {
      render(<AskDialog />);
      let answer!: Promise<boolean>;
      act(() => {
        answer = confirmAsk("Delete the file?", "Delete");
      });
      const dialog = screen.getByRole("dialog");
      expect(dialog.className).toBe("dlg dlg--narrow");
      expect(dialog.getAttribute("aria-modal")).toBe("true");
      expect(dialog.parentElement?.className).toBe("modal");
      expect(dialog.querySelector(".dlg__body .fields__note")?.textContent).toBe("Delete the file?");
      expect(dialog.querySelector("input")).toBeNull();
      const buttons = [...dialog.querySelectorAll(".dlg__foot > *")].map((b) => [b.className, b.textContent]);
      expect(buttons).toEqual([
        ["dlg__spacer", ""],
        ["btn", "Отмена"],
        ["btn btn--primary", "Delete"],
      ]);
      act(() => {
        vi.advanceTimersByTime(0);
      });
      expect(document.activeElement?.textContent).toBe("Delete");
      fireEvent.click(screen.getByText("Delete"));
      await expect(answer).resolves.toBe(true);
      expect(screen.queryByRole("dialog")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("opens a dangerous confirmation with the focus on Cancel; the dangerous answer is a Tab away", () => {
    vi.useFakeTimers();
    try {
      render(<AskDialog />);
      act(() => {
        void confirmAsk("Unsaved changes in Hood. Sign out and lose them?", "Sign out without saving", { danger: true });
      });
      act(() => {
        vi.advanceTimersByTime(0);
      });
      expect(document.activeElement?.textContent).toBe("Отмена");
      expect(document.activeElement?.nextElementSibling?.textContent).toBe("Sign out without saving");
      expect(screen.getByRole("dialog").getAttribute("data-tone")).toBe("danger");
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["Cancel", (d: HTMLElement) => fireEvent.click(d.querySelector(".btn:not(.btn--primary)")!)],
    ["Escape on the dialog", (d: HTMLElement) => fireEvent.keyDown(d, { key: "Escape" })],
    ["Escape in the OK button", (d: HTMLElement) => fireEvent.keyDown(d.querySelector(".btn--primary")!, { key: "Escape" })],
    ["a press on the backdrop", (d: HTMLElement) => fireEvent.mouseDown(d.parentElement!)],
  ])("%s cancels a confirmation", async (_name, act_) => {
    render(<AskDialog />);
    let answer!: Promise<boolean>;
    act(() => {
      answer = confirmAsk("Sure?", "Yes");
    });
    act(() => {
      act_(screen.getByRole("dialog"));
    });
    await expect(answer).resolves.toBe(false);
  });

  it("a press inside the dialog or its input does not cancel", () => {
    render(<AskDialog />);
    act(() => {
      void promptAsk("Name?", "Save", "abc");
    });
    const dialog = screen.getByRole("dialog");
    fireEvent.mouseDown(dialog);
    fireEvent.mouseDown(dialog.querySelector("input")!);
    fireEvent.mouseDown(dialog.querySelector(".dlg__body")!);
    expect(askStore.getState().pending).not.toBeNull();
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("a prompt starts from its initial text, selected, and answers untrimmed", async () => {
    vi.useFakeTimers();
    try {
      render(<AskDialog />);
      let answer!: Promise<string | null>;
      act(() => {
        answer = promptAsk("Name?", "Save", "draft");
      });
      const input = screen.getByRole("dialog").querySelector("input.fields__in") as HTMLInputElement;
      expect(input.value).toBe("draft");
      act(() => {
        vi.advanceTimersByTime(0);
      });
      expect(document.activeElement).toBe(input);
      expect([input.selectionStart, input.selectionEnd]).toEqual([0, 5]);
      fireEvent.change(input, { target: { value: "  door  " } });
      const enter = fireEvent.keyDown(input, { key: "Enter" });
      expect(enter).toBe(false); // default action suppressed
      await expect(answer).resolves.toBe("  door  ");
    } finally {
      vi.useRealTimers();
    }
  });

  it("a blank prompt cannot be confirmed by OK or Enter, and Escape answers null", async () => {
    render(<AskDialog />);
    let answer!: Promise<string | null>;
    act(() => {
      answer = promptAsk("Name?", "Save", "   ");
    });
    const dialog = screen.getByRole("dialog");
    const ok = dialog.querySelector(".btn--primary") as HTMLButtonElement;
    const input = dialog.querySelector("input") as HTMLInputElement;
    expect(ok.disabled).toBe(true);
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.click(ok);
    expect(askStore.getState().pending).not.toBeNull();
    fireEvent.change(input, { target: { value: "x" } });
    expect(ok.disabled).toBe(false);
    fireEvent.keyDown(input, { key: "Escape" });
    await expect(answer).resolves.toBeNull();
  });

  it("a new question replaces the shown one with its own input", async () => {
    render(<AskDialog />);
    let first!: Promise<string | null>;
    act(() => {
      first = promptAsk("First?", "OK", "one");
    });
    fireEvent.change(screen.getByRole("dialog").querySelector("input")!, { target: { value: "typed" } });
    act(() => {
      void promptAsk("Second?", "OK", "two");
    });
    await expect(first).resolves.toBeNull();
    const dialog = screen.getByRole("dialog");
    expect(dialog.querySelector(".fields__note")?.textContent).toBe("Second?");
    expect((dialog.querySelector("input") as HTMLInputElement).value).toBe("two");
  });
});

describe("Toasts", () => {
  beforeEach(() => noticeStore.getState().clear());

  it("renders nothing without notices, and each notice with its kind, text, detail and close button", () => {
    const { container } = render(<Toasts />);
    expect(container.innerHTML).toBe("");
    act(() => {
      noticeStore.getState().push({ kind: "warn", text: "Careful", detail: "Because" });
      noticeStore.getState().push({ kind: "success", text: "Done" });
    });
    const box = container.querySelector(".toasts")!;
    expect(box.getAttribute("role")).toBe("log");
    expect(box.getAttribute("aria-live")).toBe("polite");
    const toasts = [...box.querySelectorAll(".toast")];
    expect(toasts.map((t) => t.getAttribute("data-kind"))).toEqual(["warn", "success"]);
    expect(toasts[0]!.querySelector(".toast__body .toast__text")?.textContent).toBe("Careful");
    expect(toasts[0]!.querySelector(".toast__body .toast__detail")?.textContent).toBe("Because");
    expect(toasts[1]!.querySelector(".toast__detail")).toBeNull();
    const close = toasts[0]!.querySelector("button.toast__x") as HTMLButtonElement;
    expect(close.textContent).toBe("×");
    expect(close.title).toBe("Закрыть");
    fireEvent.click(close);
    expect([...container.querySelectorAll(".toast__text")].map((t) => t.textContent)).toEqual(["Done"]);
  });
});
