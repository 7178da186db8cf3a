// Key chords as the user binds them: "Ctrl", "Alt", "Shift" in this order, then
// the key named from its physical code. Command counts as Ctrl.

export interface ChordKey {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** Chords that belong to the window (they close menus and dialogs); never bound. */
export const reservedChords: readonly string[] = ["Esc", "Tab", "Shift+Tab"];

const modifierCodes = new Set([
  "ControlLeft",
  "ControlRight",
  "MetaLeft",
  "MetaRight",
  "OSLeft",
  "OSRight",
  "AltLeft",
  "AltRight",
  "ShiftLeft",
  "ShiftRight",
  "AltGraph",
  "CapsLock",
  "Fn",
]);

const namedKeys: Readonly<Record<string, string>> = {
  Escape: "Esc",
  Space: "Space",
  Enter: "Enter",
  Backspace: "Backspace",
  Delete: "Delete",
  Tab: "Tab",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  Minus: "-",
  Equal: "=",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  Semicolon: ";",
  Quote: "'",
  Comma: ",",
  Period: ".",
  Slash: "/",
  Backquote: "`",
  Home: "Home",
  End: "End",
  PageUp: "PageUp",
  PageDown: "PageDown",
  Insert: "Insert",
};

export function isModifierCode(code: string): boolean {
  return modifierCodes.has(code);
}

/** The key part of a chord for a physical key code. */
export function keyName(code: string): string {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1]!;
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return digit[1]!;
  if (code.startsWith("Numpad")) return `Num${code.slice("Numpad".length)}`;
  if (/^F([1-9]|1[0-2])$/.test(code)) return code;
  return namedKeys[code] ?? code;
}

/** The chord of a key press, or null for a modifier pressed alone (or no code at all). */
export function chordOf(e: ChordKey): string | null {
  if (!e.code || isModifierCode(e.code)) return null;
  const parts: string[] = [];
  if (e.ctrlKey || e.metaKey) parts.push("Ctrl");
  if (e.altKey) parts.push("Alt");
  if (e.shiftKey) parts.push("Shift");
  parts.push(keyName(e.code));
  return parts.join("+");
}

export function isReservedChord(chord: string): boolean {
  return reservedChords.includes(chord);
}
