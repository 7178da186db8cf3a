// Boot: the session store starts once, when the page loads. A failure is
// logged and does not stop the page; the gate opens once the store is ready.
import { log } from "../foundation/log";
import { sessionStore } from "../service/session";

export async function startSession(): Promise<void> {
  try {
    await sessionStore.getState().init();
  } catch (thrown) {
    log.error("session init failed", { error: thrown instanceof Error ? thrown.message : String(thrown) });
  }
}
