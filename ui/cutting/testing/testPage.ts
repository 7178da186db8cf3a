// The cutting test page for browser tests: built, served and opened in Chromium.
import { startTestPage, type TestPage } from "../../foundation/testing/browserPage";

export { chromiumPath, screenshotDir } from "../../foundation/testing/browserPage";
export type CuttingTestPage = TestPage;

export function startCuttingTestPage(): Promise<CuttingTestPage> {
  return startTestPage("cutting/testing/page.html");
}
