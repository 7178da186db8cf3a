// Key capture: while a dialog waits for the next key press (Keyboard
// Shortcuts' "Set"), that press belongs to it alone. The window's other key
// handlers that listen in the capture phase, and so may run before the
// capture's own listener, ask `keyCaptureActive()` and step aside; every
// handler later on the key's way never sees it, because the capture stops it.

let holders = 0;

/** True while a dialog waits for a key: every other key handler of the window stands aside. */
export function keyCaptureActive(): boolean {
  return holders > 0;
}

/**
 * Takes the key presses of the window: `onKey` gets each key-down with its
 * default and propagation already stopped; key-up and key-press are swallowed.
 * Answers the release.
 */
export function captureKeys(onKey: (event: KeyboardEvent) => void): () => void {
  const take = (e: KeyboardEvent) => {
    e.preventDefault();
    e.stopPropagation();
    e.stopImmediatePropagation();
    if (e.type === "keydown") onKey(e);
  };
  holders += 1;
  for (const type of ["keydown", "keyup", "keypress"] as const) window.addEventListener(type, take, true);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holders -= 1;
    for (const type of ["keydown", "keyup", "keypress"] as const) window.removeEventListener(type, take, true);
  };
}
