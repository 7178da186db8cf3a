// Registers About, What is new and Photo from Phone with the workspace: their
// dialogs, their commands, and What is new shown by itself after an update.
import { loadTraceImage } from "../../editor/trace";
import { registerShellPart } from "../shell/slots";
import { dialogKinds } from "../shell/dialogKinds";
import { registerDialog, type HostedDialogProps } from "../shell/dialogs";
import { registerCommand } from "../shell/commandRegistry";
import { noDocumentText } from "../shell/runCommand";
import { openToolStrip } from "../shell/strips";
import { currentEngine, openDialog } from "../shell/workspaceStore";
import { AboutDialog } from "./AboutDialog";
import { PhotoFromPhoneDialog } from "./PhotoFromPhoneDialog";
import { releaseNotes, type ReleaseNote } from "./releaseNotes";
import { WhatIsNewAtStart } from "./WhatIsNewAtStart";
import { WhatIsNewDialog } from "./WhatIsNewDialog";

/**
 * Place Photo for Tracing with a file in hand: the picture is decoded, placed
 * under the drawing of the current document and the trace strip opens at the
 * threshold the engine suggests. Throws the sentence to show when it cannot.
 */
export async function placePhotoFile(file: Blob): Promise<void> {
  const engine = currentEngine();
  if (engine === null || !engine.content) throw new Error(noDocumentText("Place Photo for Tracing…"));
  const image = await loadTraceImage(file);
  const threshold = engine.placeTracePhoto(image);
  openToolStrip("trace", { threshold: String(threshold) });
}

function HostedAbout({ onClose }: HostedDialogProps) {
  return <AboutDialog onClose={onClose} />;
}

function HostedWhatIsNew({ onClose, releases }: HostedDialogProps & { releases?: readonly ReleaseNote[] }) {
  return <WhatIsNewDialog releases={releases ?? releaseNotes} onClose={onClose} />;
}

function HostedPhotoFromPhone({ onClose }: HostedDialogProps) {
  return <PhotoFromPhoneDialog onPick={placePhotoFile} onClose={onClose} />;
}

registerDialog(dialogKinds.about, HostedAbout);
registerDialog(dialogKinds.whatsNew, HostedWhatIsNew);
registerDialog(dialogKinds.photoFromPhone, HostedPhotoFromPhone);
registerCommand("help.about", () => openDialog(dialogKinds.about));
registerCommand("help.whatsNew", () => openDialog(dialogKinds.whatsNew, { releases: releaseNotes }));
registerCommand("file.photoFromPhone", () => openDialog(dialogKinds.photoFromPhone));
registerShellPart("dialogs", "whats-new-at-start", WhatIsNewAtStart);
