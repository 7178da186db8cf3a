// The frame every dialog is drawn in: the platform's own <dialog>, opened modal
// (top layer, the page behind inert), covering the window as the dimmed overlay
// with the dialog box centred in it. The frame owns the overlay, the title bar
// with its close button, Escape, the Tab order and the focus: Escape cancels
// (ignored while the dialog is busy), Tab and Shift+Tab wrap round inside the
// box, and on close the focus goes back to the element that had it when the
// dialog opened. The newest dialog also draws the notices, so that they stay
// above it and within reach; a question covers them instead.
import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type FormEvent,
  type HTMLAttributes,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import { dialogStack, enterDialog } from "./dialogStack";
import { Toasts } from "./Toasts";
import { translate } from "./translate";

/** The width variants of the style sheet: 760 px × k by default, `narrow` 460, `wide` 860. */
export type DialogSize = "default" | "narrow" | "wide";

export interface DialogFrameProps {
  /**
   * What cancels the dialog: Escape, the close button, and a press on the overlay where `closeOnOutside`.
   * Without it nothing cancels the dialog (no close button, Escape does nothing): it stays until its own
   * controls are used.
   */
  onClose?: () => void;
  /** The title bar's text; no title bar without a title and a close button. */
  title?: ReactNode;
  /** The id of the title's element, for dialogs labelled by it. */
  titleId?: string;
  /** The glyph of the title bar's close button; null: the dialog has none. */
  closeGlyph?: "✕" | "×" | null;
  /** A test id for the close button. */
  closeTestId?: string;
  /** The close button is shown disabled. */
  closeDisabled?: boolean;
  /** While true, Escape and a press on the overlay do nothing (a job is running that must not be cut off). */
  busy?: boolean;
  size?: DialogSize;
  /** The dialog's own block classes, after `dlg` and the size. */
  className?: string;
  /** A press on the overlay (outside the box) cancels too. */
  closeOnOutside?: boolean;
  /** A test id for the overlay. */
  overlayTestId?: string;
  /** Anything else the box carries: its accessible name, data attributes, a key handler of its own. */
  boxProps?: HTMLAttributes<HTMLDivElement> & Record<`data-${string}`, string | boolean | undefined>;
  /** With it the box is a form: its submit button and Enter in a field submit it. */
  onSubmit?: (e: FormEvent<HTMLFormElement>) => void;
  /** The notices stay under this dialog's overlay (a question covers them), instead of being drawn inside it. */
  coversNotices?: boolean;
  /** A style on the overlay, e.g. the interface size for a dialog shown outside the editor. */
  overlayStyle?: HTMLAttributes<HTMLDialogElement>["style"];
  children?: ReactNode;
}

const focusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[contenteditable='true']",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

/** The elements of `root` that Tab can reach, in document order. */
export function tabStops(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (el) => el.tabIndex >= 0 && !el.closest("[inert]") && (el.getClientRects().length > 0 || el === document.activeElement),
  );
}

/** Opens `dialog` modal where the platform can; a test document without it gets the open attribute. */
function openModal(dialog: HTMLDialogElement): void {
  if (dialog.open) return;
  if (typeof dialog.showModal === "function") {
    try {
      dialog.showModal();
      return;
    } catch {
      // A document that cannot make it modal (not rendered): shown in place below.
    }
  }
  dialog.setAttribute("open", "");
}

function closeModal(dialog: HTMLDialogElement): void {
  if (typeof dialog.close === "function") dialog.close();
  else dialog.removeAttribute("open");
}

export function DialogFrame({
  onClose,
  title,
  titleId,
  closeGlyph = "✕",
  closeTestId,
  closeDisabled = false,
  busy = false,
  size = "default",
  className,
  closeOnOutside = false,
  overlayTestId,
  boxProps,
  coversNotices = false,
  overlayStyle,
  onSubmit,
  children,
}: DialogFrameProps) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const boxRef = useRef<HTMLElement | null>(null);
  const setBox = useCallback((el: HTMLElement | null) => {
    boxRef.current = el;
  }, []);
  // What had the focus before the dialog was drawn; read while rendering, before a
  // control inside (autoFocus) takes it.
  const [opener] = useState(() => (typeof document === "undefined" ? null : document.activeElement));
  const latest = useRef({ onClose, busy });
  latest.current = { onClose, busy };
  const [stackId, setStackId] = useState(0);
  const onTop = dialogStack((s) => s.open.length > 0 && s.open[s.open.length - 1] === stackId);

  useLayoutEffect(() => {
    if (coversNotices) return;
    const entry = enterDialog();
    setStackId(entry.id);
    return entry.leave;
  }, [coversNotices]);

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const focusedInside = dialog.contains(document.activeElement) ? (document.activeElement as HTMLElement) : null;
    openModal(dialog);
    // Opening moves the focus to the first control (the close button, ringed); a control
    // that took the focus itself keeps it, and otherwise the box holds it until Tab.
    if (focusedInside) {
      if (document.activeElement !== focusedInside) focusedInside.focus();
    } else {
      boxRef.current?.focus({ preventScroll: true });
    }

    // Escape reaches the dialog as its cancel request: the frame decides, the platform never closes it.
    const onCancel = (e: Event) => {
      e.preventDefault();
      if (!latest.current.busy) latest.current.onClose?.();
    };
    dialog.addEventListener("cancel", onCancel);
    return () => {
      dialog.removeEventListener("cancel", onCancel);
      const hadFocus = dialog.contains(document.activeElement);
      closeModal(dialog);
      const now = document.activeElement;
      const lost = hadFocus || now === null || now === document.body || dialog.contains(now);
      if (lost && opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, [opener]);

  const onKeyDown = (e: KeyboardEvent<HTMLDialogElement>) => {
    if (e.defaultPrevented) return;
    if (e.key === "Escape") {
      e.preventDefault();
      if (!busy) onClose?.();
      return;
    }
    if (e.key !== "Tab") return;
    const stops = tabStops(e.currentTarget);
    if (stops.length === 0) {
      e.preventDefault();
      return;
    }
    const first = stops[0]!;
    const last = stops[stops.length - 1]!;
    const at = document.activeElement;
    const offStops = at === null || !stops.includes(at as HTMLElement);
    if (e.shiftKey && (at === first || offStops)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (at === last || offStops)) {
      e.preventDefault();
      first.focus();
    }
  };

  const onMouseDown = (e: MouseEvent<HTMLDialogElement>) => {
    if (e.target === e.currentTarget && closeOnOutside && !busy) onClose?.();
  };

  const boxClass = ["dlg", size === "default" ? null : `dlg--${size}`, className].filter(Boolean).join(" ");
  const closeButton = onClose !== undefined && closeGlyph !== null;
  const hasTitleBar = title !== undefined || closeButton;
  const boxContent = (
    <>
      {hasTitleBar && (
        <div className="dlg__title">
          <span id={titleId}>{title}</span>
          {closeButton && (
            <>
              <span className="dlg__spacer" />
              <button
                type="button"
                className="dlg__x"
                aria-label={translate("Close")}
                title={translate("Close")}
                disabled={closeDisabled}
                onClick={onClose}
                data-testid={closeTestId}
              >
                {closeGlyph}
              </button>
            </>
          )}
        </div>
      )}
      {/* The notices take their own room in the newest dialog, so that they never cover its buttons. */}
      {onTop && <Toasts inDialog />}
      {children}
    </>
  );

  return (
    <dialog
      ref={dialogRef}
      className="modal"
      role="presentation"
      onKeyDown={onKeyDown}
      onMouseDown={onMouseDown}
      data-testid={overlayTestId}
      style={overlayStyle}
    >
      {onSubmit ? (
        <form
          {...(boxProps as HTMLAttributes<HTMLFormElement>)}
          ref={setBox}
          className={boxClass}
          role="dialog"
          aria-modal="true"
          tabIndex={-1}
          onSubmit={onSubmit}
        >
          {boxContent}
        </form>
      ) : (
        <div {...boxProps} ref={setBox} className={boxClass} role="dialog" aria-modal="true" tabIndex={-1}>
          {boxContent}
        </div>
      )}
    </dialog>
  );
}
