// Build settings of the service client, fixed by ui/vite.config.ts from the
// build environment: ZEFT_GATEWAY_URL (default: the address the native build
// admits in its content security policy; empty: no service) and
// ZEFT_BACKEND_DRIVER ("gateway", the only driver of this build).
declare const __ZEFT_GATEWAY_URL__: string;
declare const __ZEFT_BACKEND_DRIVER__: string;

export const gatewayUrl: string = __ZEFT_GATEWAY_URL__;
export const backendDriver: string = __ZEFT_BACKEND_DRIVER__;

/** The maker's web site, where the Terms of Sale and the Privacy Policy are published. */
export const makerWebSite = "https://zeft.app";

/** The maker's support e-mail address, shown in the Support dialog and on the sign-in screen. */
export const supportAddress = "support@zeft.app";
