// The workspace's hidden import chooser. It opens on the window event that the
// pattern library and the `file.import` command fire, hands the chosen files to
// the import flow, and is emptied after every choice so the same file can be
// chosen again.
import { useEffect, useRef, type ChangeEvent } from "react";
import { translate } from "../../foundation/translate";
import { importFileEvent } from "../../shop/library/importChooser";
import { importChosenFiles } from "./importFlow";
import { importAccept } from "./importFile";

export const importInputId = "import-file";

/** Listens for the import event while mounted; answers the function that stops listening. */
export function listenForImportRequests(open: () => void): () => void {
  const onRequest = () => open();
  window.addEventListener(importFileEvent, onRequest);
  return () => window.removeEventListener(importFileEvent, onRequest);
}

export function ImportFileInput() {
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => listenForImportRequests(() => input.current?.click()), []);

  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.currentTarget.files ?? []);
    event.currentTarget.value = "";
    void importChosenFiles(files);
  };

  return (
    <input
      ref={input}
      id={importInputId}
      type="file"
      accept={importAccept}
      multiple
      hidden
      aria-label={translate("Import a File…")}
      onChange={chosen}
    />
  );
}
