// The What is new dialog the workspace shows by itself once after an update.
import { useEffect, useState } from "react";
import { inDesktopShell } from "../../foundation/bridge";
import { productVersion } from "../../foundation/product";
import { machinesStore } from "../../cutting/machines/machinesStore";
import { whatsNewAtStart, type ReleaseNote } from "./releaseNotes";
import { WhatIsNewDialog } from "./WhatIsNewDialog";

/** Decides once, at mount, whether there is anything new to show; renders the dialog while there is. */
export function WhatIsNewAtStart() {
  const [releases, setReleases] = useState<readonly ReleaseNote[]>([]);
  useEffect(() => {
    setReleases(
      whatsNewAtStart({ inShell: inDesktopShell, running: productVersion, hasMachine: machinesStore.getState().machines.length > 0 }),
    );
  }, []);
  if (releases.length === 0) return null;
  return <WhatIsNewDialog releases={releases} onClose={() => setReleases([])} />;
}
