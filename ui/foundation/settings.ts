// Settings of this build that the user interface needs. The desktop program
// carries the same values on its side.

/** The payment provider's checkout host: the only host `openBillingUrl` opens. */
export const billingCheckoutHosts: readonly string[] = ["yoomoney.ru"];

/** The remote-desk program's Russian download page. */
export const remoteDeskDownloadUrl = "https://anydesk.com/ru/downloads";

/** The shop's phone page: opened on the shop's phone to take photos for tracing. */
export const shopPhonePageUrl = "https://zeft.app/phone";
