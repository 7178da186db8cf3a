import { useEffect, useRef, useState } from "react";
import { askStore, cancelAnswer, type PendingQuestion } from "./ask";
import { DialogFrame } from "./DialogFrame";
import { translate } from "./translate";
import { useLanguage } from "./useLanguage";

/** The one pending question, as a modal dialog; nothing while none is pending. */
export function AskDialog() {
  useLanguage();
  const pending = askStore((s) => s.pending);
  const answer = askStore((s) => s.answer);
  // The typed text belongs to the question it was typed for; a new question starts from its own input.
  const [edit, setEdit] = useState<{ question: PendingQuestion | null; value: string }>({ question: null, value: "" });
  const value = edit.question === pending ? edit.value : (pending?.input ?? "");
  const inputRef = useRef<HTMLInputElement>(null);
  const okRef = useRef<HTMLButtonElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!pending) return;
    const isPrompt = pending.input !== undefined;
    const timer = setTimeout(() => {
      if (isPrompt) {
        inputRef.current?.focus();
        inputRef.current?.select();
      } else if (pending.danger === true) {
        // A reflex Enter must not drop work: the dangerous answer is reached by Tab or the mouse.
        cancelRef.current?.focus();
      } else {
        okRef.current?.focus();
      }
    }, 0);
    return () => clearTimeout(timer);
  }, [pending]);

  if (!pending) return null;
  const isPrompt = pending.input !== undefined;
  const blank = value.trim() === "";

  const cancel = () => answer(cancelAnswer(pending));
  const confirm = () => {
    if (!isPrompt) answer(true);
    else if (!blank) answer(value);
  };

  return (
    <DialogFrame onClose={cancel} closeGlyph={null} size="narrow" closeOnOutside coversNotices boxProps={{ "data-tone": pending.danger ? "danger" : undefined }}>
        <div className="dlg__body">
          <p className="fields__note">{pending.text}</p>
          {isPrompt && (
            <input
              ref={inputRef}
              className="fields__in"
              type="text"
              value={value}
              onChange={(e) => setEdit({ question: pending, value: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  confirm();
                }
              }}
            />
          )}
        </div>
        <div className="dlg__foot">
          <span className="dlg__spacer" />
          <button ref={cancelRef} type="button" className="btn" onClick={cancel}>
            {translate("Cancel")}
          </button>
          <button
            ref={okRef}
            type="button"
            className="btn btn--primary"
            disabled={isPrompt && blank}
            onClick={confirm}
          >
            {pending.ok}
          </button>
        </div>
    </DialogFrame>
  );
}
