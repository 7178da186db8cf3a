// Build settings of the service client, fixed by ui/vite.config.ts from the
// build environment: ZEFT_GATEWAY_URL (default: the address the native build
// admits in its content security policy; empty: no service) and
// ZEFT_BACKEND_DRIVER ("gateway", the only driver of this build).
declare const __ZEFT_GATEWAY_URL__: string;
declare const __ZEFT_BACKEND_DRIVER__: string;

/** Where the desktop shell puts this run's gateway (a loopback service it was told to use). */
export const localGatewayGlobalName = "__zeftLocalGateway";

/**
 * The gateway the desktop shell handed to this run, or null. Only the shell's
 * own form counts: a text defined before the page's scripts that none of them
 * can change (not writable, not configurable).
 */
export function shellGateway(scope: object = globalThis): string | null {
  const property = Object.getOwnPropertyDescriptor(scope, localGatewayGlobalName);
  if (!property || !("value" in property) || property.writable || property.configurable) return null;
  return typeof property.value === "string" && property.value !== "" ? property.value : null;
}

export const gatewayUrl: string = shellGateway() ?? __ZEFT_GATEWAY_URL__;
export const backendDriver: string = __ZEFT_BACKEND_DRIVER__;

/** The maker's web site, where the Terms of Sale and the Privacy Policy are published. */
export const makerWebSite = "https://zeft.app";

/** The maker's support e-mail address, shown in the Support dialog and on the sign-in screen. */
export const supportAddress = "support@zeft.app";
