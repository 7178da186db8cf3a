// Registers About, What is new and Photo from Phone with the workspace: their
// dialogs, their commands, and What is new shown by itself after an update.
import { registerShellPart } from "../shell/slots";
import { dialogKinds } from "../shell/dialogKinds";
import { registerDialog, type HostedDialogProps } from "../shell/dialogs";
import { registerCommand } from "../shell/commandRegistry";
import { placePhotoFile } from "../shell/tracePhoto";
import { openDialog } from "../shell/workspaceStore";
import { AboutDialog } from "./AboutDialog";
import { PhotoFromPhoneDialog } from "./PhotoFromPhoneDialog";
import { releaseNotes, type ReleaseNote } from "./releaseNotes";
import { WhatIsNewAtStart } from "./WhatIsNewAtStart";
import { WhatIsNewDialog } from "./WhatIsNewDialog";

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
