// The library's "Import a File…": the workspace owns the file input and
// listens for this window event.
export const importFileEvent = "zeft:import-file";

export function openImportChooser(): void {
  window.dispatchEvent(new Event(importFileEvent));
}
