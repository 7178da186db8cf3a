import { dialogStack } from "./dialogStack";
import { noticeStore } from "./notices";
import { translate } from "./translate";
import { useLanguage } from "./useLanguage";

/**
 * The notices, oldest first, at the bottom right of the window. While a dialog is
 * open they are drawn by the newest dialog's frame (`inDialog`), the one place above
 * it, as a strip of the dialog's own under its title: they never cover its buttons.
 */
export function Toasts({ inDialog = false }: { inDialog?: boolean }) {
  useLanguage();
  const notices = noticeStore((s) => s.notices);
  const dismiss = noticeStore((s) => s.dismiss);
  const dialogOpen = dialogStack((s) => s.open.length > 0);
  if (notices.length === 0 || dialogOpen !== inDialog) return null;
  return (
    <div className={inDialog ? "toasts toasts--in-dialog" : "toasts"} role="log" aria-live="polite" data-testid="toasts">
      {notices.map((n) => (
        <div key={n.id} className="toast" data-kind={n.kind}>
          <div className="toast__body">
            <div className="toast__text">{n.text}</div>
            {n.detail !== undefined && n.detail !== "" && <div className="toast__detail">{n.detail}</div>}
          </div>
          <button type="button" className="toast__x" title={translate("Dismiss")} onClick={() => dismiss(n.id)}>
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
