import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DialogFrame, type DialogFrameProps } from "./DialogFrame";
import { noticeStore } from "./notices";
import { Toasts } from "./Toasts";

afterEach(() => {
  cleanup();
  act(() => noticeStore.setState({ notices: [] }));
});

/** A page with an opener button that shows a frame holding three buttons. */
function Page(props: Partial<DialogFrameProps> & { onClosed?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      {open && (
        <DialogFrame
          title="Frame"
          {...props}
          onClose={() => {
            props.onClosed?.();
            setOpen(false);
          }}
        >
          <div className="dlg__body">
            <button type="button">one</button>
            <button type="button" disabled>
              off
            </button>
            <button type="button">two</button>
          </div>
        </DialogFrame>
      )}
    </>
  );
}

function openPage(props: Parameters<typeof Page>[0] = {}) {
  render(<Page {...props} />);
  const opener = screen.getByRole("button", { name: "open" });
  opener.focus();
  fireEvent.click(opener);
  return { opener, box: screen.getByRole("dialog"), overlay: document.querySelector("dialog.modal") as HTMLDialogElement };
}

describe("the dialog frame", () => {
  it("draws the overlay as an open dialog element around the box, with title and close button", () => {
    const { box, overlay } = openPage({ size: "wide", className: "things", boxProps: { "aria-label": "Things" } });
    expect(overlay.open).toBe(true);
    expect(box.parentElement).toBe(overlay);
    expect(box.className).toBe("dlg dlg--wide things");
    expect(box.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByRole("dialog", { name: "Things" })).toBe(box);
    expect(box.querySelector(".dlg__title")?.textContent).toBe("Frame✕");
  });

  it.each([
    ["Escape", true, {}, (d: { box: HTMLElement }) => fireEvent.keyDown(d.box.querySelector("button")!, { key: "Escape" })],
    ["Escape while busy", false, { busy: true }, (d: { box: HTMLElement }) => fireEvent.keyDown(d.box, { key: "Escape" })],
    ["the cancel request of the platform", true, {}, (d: { overlay: HTMLElement }) => d.overlay.dispatchEvent(new Event("cancel", { cancelable: true }))],
    ["the cancel request while busy", false, { busy: true }, (d: { overlay: HTMLElement }) => d.overlay.dispatchEvent(new Event("cancel", { cancelable: true }))],
    ["a press on the overlay", true, { closeOnOutside: true }, (d: { overlay: HTMLElement }) => fireEvent.mouseDown(d.overlay)],
    ["a press on the overlay of a dialog that keeps it", false, {}, (d: { overlay: HTMLElement }) => fireEvent.mouseDown(d.overlay)],
    ["a press on the overlay while busy", false, { closeOnOutside: true, busy: true }, (d: { overlay: HTMLElement }) => fireEvent.mouseDown(d.overlay)],
    ["a press inside the box", false, { closeOnOutside: true }, (d: { box: HTMLElement }) => fireEvent.mouseDown(d.box)],
  ] as const)("%s closes it: %s", (_, closes, props, act_) => {
    const onClosed = vi.fn();
    const dialog = openPage({ ...props, onClosed });
    act(() => void act_(dialog));
    expect(onClosed).toHaveBeenCalledTimes(closes ? 1 : 0);
    expect(screen.queryByRole("dialog") === null).toBe(closes);
  });

  it("leaves Escape to a control inside that takes it for itself", () => {
    const onClosed = vi.fn();
    const { box } = openPage({ onClosed, boxProps: { onKeyDown: (e) => e.key === "Escape" && e.preventDefault() } });
    fireEvent.keyDown(box, { key: "Escape" });
    expect(onClosed).not.toHaveBeenCalled();
  });

  it("gives the focus back to the opener when it closes, by the close button or by Escape", () => {
    for (const close of [(box: HTMLElement) => fireEvent.click(box.querySelector(".dlg__x")!), (box: HTMLElement) => fireEvent.keyDown(box, { key: "Escape" })]) {
      const { opener, box } = openPage();
      box.querySelector<HTMLButtonElement>(".dlg__body button")!.focus();
      close(box);
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(document.activeElement).toBe(opener);
      cleanup();
    }
  });

  it("keeps Tab inside: past the last control to the first, Shift+Tab before the first to the last, skipping disabled ones", () => {
    const { box } = openPage();
    const [x, one, two] = [box.querySelector<HTMLElement>(".dlg__x")!, screen.getByText("one"), screen.getByText("two")];
    // Opened with no control asking for the focus, the box holds it (no ring on the close button).
    expect(document.activeElement).toBe(box);
    fireEvent.keyDown(box, { key: "Tab" });
    expect(document.activeElement).toBe(x);
    two.focus();
    fireEvent.keyDown(two, { key: "Tab" });
    expect(document.activeElement).toBe(x);
    fireEvent.keyDown(x, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(two);
    // Between the ends the platform moves the focus itself: the frame does not step in.
    one.focus();
    expect(fireEvent.keyDown(one, { key: "Tab" })).toBe(true);
  });

  it("draws the notices inside the newest dialog only, and back on the page once every dialog is gone", () => {
    function Two({ second }: { second: boolean }) {
      return (
        <>
          <Toasts />
          <DialogFrame title="first" onClose={() => {}} boxProps={{ "aria-label": "first" }} />
          {second && <DialogFrame title="second" onClose={() => {}} boxProps={{ "aria-label": "second" }} />}
        </>
      );
    }
    act(() => noticeStore.setState({ notices: [{ id: 1, text: "Saved.", kind: "info" }] }));
    const { rerender, unmount } = render(<Two second />);
    const where = () => [...document.querySelectorAll(".toasts")].map((t) => t.closest(".dlg")?.getAttribute("aria-label") ?? "page");
    expect(where()).toEqual(["second"]);
    // Inside the box, as a strip of its own before the dialog's content and buttons: never over them.
    const strip = document.querySelector(".toasts")!;
    expect(strip.classList.contains("toasts--in-dialog")).toBe(true);
    expect(strip.parentElement?.getAttribute("aria-label")).toBe("second");
    rerender(<Two second={false} />);
    expect(where()).toEqual(["first"]);
    unmount();
    // A question covers the notices: they stay on the page, under its overlay.
    render(
      <>
        <Toasts />
        <DialogFrame onClose={() => {}} closeGlyph={null} coversNotices boxProps={{ "aria-label": "question" }} />
      </>,
    );
    expect(where()).toEqual(["page"]);
  });

  it("without onClose has no close button and stays through Escape, the cancel request and a press on the overlay", () => {
    render(
      <DialogFrame title="Must read" closeOnOutside boxProps={{ "aria-label": "gate" }}>
        <button type="button">read</button>
      </DialogFrame>,
    );
    const box = screen.getByRole("dialog", { name: "gate" });
    const overlay = box.parentElement as HTMLDialogElement;
    expect(box.querySelector(".dlg__x")).toBeNull();
    expect(box.querySelector(".dlg__title")?.textContent).toBe("Must read");
    fireEvent.keyDown(box, { key: "Escape" });
    const cancel = new Event("cancel", { cancelable: true });
    overlay.dispatchEvent(cancel);
    fireEvent.mouseDown(overlay);
    // The platform's own closing on Escape is refused too.
    expect(cancel.defaultPrevented).toBe(true);
    expect(overlay.open).toBe(true);
    expect(screen.getByRole("dialog", { name: "gate" })).toBe(box);
  });

  it("with onSubmit the box is a form: its submit button and Enter in its field submit it, the close button does not", () => {
    const onSubmit = vi.fn((e: { preventDefault(): void }) => e.preventDefault());
    const onClose = vi.fn();
    render(
      <DialogFrame title="Form" onClose={onClose} onSubmit={onSubmit} boxProps={{ "aria-label": "form" }}>
        <input aria-label="field" />
        <button type="submit">go</button>
      </DialogFrame>,
    );
    const box = screen.getByRole("dialog", { name: "form" });
    expect(box.tagName).toBe("FORM");
    fireEvent.click(screen.getByText("go"));
    fireEvent.submit(screen.getByLabelText("field"));
    fireEvent.click(box.querySelector(".dlg__x")!);
    expect(onSubmit).toHaveBeenCalledTimes(2);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
