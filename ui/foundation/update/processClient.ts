// The desktop shell's process control, as the update flow uses it: relaunch
// only (the window may not call the process exit). Loaded on first use.
import { invokeCommand } from "../bridge";

/** Restarts the program; the shell does not answer, the page simply goes away. */
export async function relaunch(): Promise<void> {
  await invokeCommand("process|restart");
}
