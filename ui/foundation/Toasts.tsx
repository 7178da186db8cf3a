import { noticeStore } from "./notices";
import { translate } from "./translate";
import { useLanguage } from "./useLanguage";

/** The notices, oldest first, at the bottom right of the window. */
export function Toasts() {
  useLanguage();
  const notices = noticeStore((s) => s.notices);
  const dismiss = noticeStore((s) => s.dismiss);
  if (notices.length === 0) return null;
  return (
    <div className="toasts" role="log" aria-live="polite">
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
