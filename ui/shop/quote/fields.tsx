// The small fields the quote dialogs share.
import { useState } from "react";

export interface LeaveFieldProps {
  value: string;
  label: string;
  placeholder?: string;
  title?: string;
  className?: string;
  inputMode?: "decimal" | "text";
  /** Called with what was typed when the field is left (Enter leaves it too); not called when nothing was typed. */
  onLeave(text: string): void;
}

/** A text field that hands over what was typed when it is left, then shows the stored value again. */
export function LeaveField({ value, label, placeholder, title, className, inputMode, onLeave }: LeaveFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <input
      type="text"
      className={`fields__in ${className ?? ""}`.trim()}
      value={draft ?? value}
      placeholder={placeholder}
      title={title}
      aria-label={label}
      inputMode={inputMode}
      onChange={(e) => setDraft(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.stopPropagation();
          e.currentTarget.blur();
        }
      }}
      onBlur={() => {
        if (draft === null) return;
        const text = draft;
        setDraft(null);
        onLeave(text);
      }}
    />
  );
}
