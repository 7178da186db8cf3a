// The session start at boot: the page says which shell it runs in, and the
// session store starts once. A failure of the session start is logged and
// does not stop the page; the gate opens once the store is ready.
import { errorText, log } from "../foundation/log";
import { shellInfo } from "../foundation/shell";
import { sessionStore } from "../service/session";

export async function startSession(): Promise<void> {
  // One question to the shell serves the log line and the session's computer
  // name: the shell answers it on its main thread, before the first screen.
  const facts = shellInfo();
  facts.then(
    (info) => {
      if (info) log.info("shell info", { appVersion: info.appVersion, platform: info.platform, arch: info.arch });
    },
    () => {},
  );
  try {
    await sessionStore.getState().init(facts);
  } catch (thrown) {
    log.error("session init failed", { error: errorText(thrown) });
  }
}
