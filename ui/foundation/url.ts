/**
 * The strict address reading the native side uses before it opens a page:
 * absolute "scheme://authority/path?query#fragment" addresses (and
 * "scheme:opaque" ones of schemes without a host), refused when they hold
 * blanks, backslashes or control characters, or a host outside letters,
 * digits, "-", "." and "_" (or a bracketed IPv6 literal). Scheme and host come
 * out in lower case, a port equal to the scheme's default is dropped, and bytes
 * outside ASCII in user, path, query and fragment are percent-encoded.
 *
 * It works on the text's UTF-8 bytes, so that both sides agree on every input.
 */
export interface CheckedUrl {
  scheme: string;
  username: string;
  password: string;
  host: string;
  port: number | null;
  path: string;
  query: string | null;
  fragment: string | null;
  opaque: boolean;
}

const isAlpha = (c: string) => (c >= "a" && c <= "z") || (c >= "A" && c <= "Z");
const isDigit = (c: string) => c >= "0" && c <= "9";

function defaultPort(scheme: string): number | null {
  if (scheme === "http" || scheme === "ws") return 80;
  if (scheme === "https" || scheme === "wss") return 443;
  if (scheme === "ftp") return 21;
  return null;
}

const isSpecial = (scheme: string) => defaultPort(scheme) !== null || scheme === "file";

/** One character per byte of the text's UTF-8 form. */
function utf8Bytes(text: string): string {
  let out = "";
  for (const b of new TextEncoder().encode(text)) out += String.fromCharCode(b);
  return out;
}

/** Percent-encodes bytes outside ASCII and those in `extra`. */
function encoded(bytes: string, extra: string): string {
  let out = "";
  for (const c of bytes) {
    const code = c.charCodeAt(0);
    out += code >= 0x80 || extra.includes(c) ? "%" + code.toString(16).toUpperCase().padStart(2, "0") : c;
  }
  return out;
}

const dotSegments = [".", "%2e", "%2E"];
const dotDotSegments = ["..", ".%2e", "%2e.", "%2e%2e", ".%2E", "%2E.", "%2E%2E"];

/** Removes "." and ".." segments of an absolute path. */
function withoutDotSegments(path: string): string {
  const kept: string[] = [];
  let trailingSlash = false;
  const segments = path.slice(1).split("/");
  segments.forEach((seg, i) => {
    const last = i === segments.length - 1;
    if (dotSegments.includes(seg)) {
      trailingSlash = last;
    } else if (dotDotSegments.includes(seg)) {
      kept.pop();
      trailingSlash = last;
    } else {
      kept.push(seg);
      trailingSlash = false;
    }
  });
  let out = kept.map((s) => "/" + s).join("");
  if (out === "" || trailingSlash) out += "/";
  return out;
}

function splitTail(rest: string, url: CheckedUrl, queryExtra: string): string {
  const hash = rest.indexOf("#");
  if (hash >= 0) {
    url.fragment = encoded(rest.slice(hash + 1), '"<>`');
    rest = rest.slice(0, hash);
  }
  const question = rest.indexOf("?");
  if (question >= 0) {
    url.query = encoded(rest.slice(question + 1), queryExtra);
    rest = rest.slice(0, question);
  }
  return rest;
}

/** The address read strictly, or null when it is not one. */
export function parseUrl(text: string): CheckedUrl | null {
  const bytes = utf8Bytes(text);
  for (const c of bytes) {
    const code = c.charCodeAt(0);
    if (code <= 0x20 || code === 0x7f || c === "\\") return null;
  }
  const colon = bytes.indexOf(":");
  if (colon <= 0 || !isAlpha(bytes.charAt(0))) return null;
  const url: CheckedUrl = {
    scheme: "",
    username: "",
    password: "",
    host: "",
    port: null,
    path: "",
    query: null,
    fragment: null,
    opaque: false,
  };
  for (const c of bytes.slice(0, colon)) {
    if (!isAlpha(c) && !isDigit(c) && c !== "+" && c !== "-" && c !== ".") return null;
    url.scheme += c.toLowerCase();
  }
  let rest = bytes.slice(colon + 1);
  if (!rest.startsWith("//")) {
    // "mailto:x", "javascript:..." have an opaque path; schemes with a host write "//".
    if (isSpecial(url.scheme)) return null;
    rest = splitTail(rest, url, '"<>');
    url.path = encoded(rest, "");
    url.opaque = true;
    return url;
  }
  rest = rest.slice(2);
  const authEnd = rest.search(/[/?#]/);
  let authority = authEnd < 0 ? rest : rest.slice(0, authEnd);
  rest = authEnd < 0 ? "" : rest.slice(authEnd);

  const at = authority.lastIndexOf("@");
  if (at >= 0) {
    const userinfo = authority.slice(0, at);
    authority = authority.slice(at + 1);
    const sep = userinfo.indexOf(":");
    url.username = encoded(sep < 0 ? userinfo : userinfo.slice(0, sep), "@/");
    if (sep >= 0) url.password = encoded(userinfo.slice(sep + 1), "@/");
  }

  let host = authority;
  let port = "";
  if (authority.startsWith("[")) {
    const close = authority.indexOf("]");
    if (close < 0) return null;
    host = authority.slice(0, close + 1);
    const after = authority.slice(close + 1);
    if (after !== "") {
      if (!after.startsWith(":")) return null;
      port = after.slice(1);
    }
    for (const c of host.slice(1, -1)) {
      const l = c.toLowerCase();
      if (!isDigit(c) && !(l >= "a" && l <= "f") && c !== ":" && c !== ".") return null;
    }
  } else {
    const pc = authority.indexOf(":");
    if (pc >= 0) {
      host = authority.slice(0, pc);
      port = authority.slice(pc + 1);
    }
  }
  if (host === "" && (port !== "" || hasCredentials(url))) return null;
  if (host !== "" && !host.startsWith("[")) {
    for (const c of host) {
      if (!isAlpha(c) && !isDigit(c) && c !== "-" && c !== "." && c !== "_") return null;
    }
  }
  url.host = host.toLowerCase();

  if (port !== "") {
    if (!/^[0-9]+$/.test(port)) return null;
    const value = Number(port);
    if (value > 65535) return null;
    if (defaultPort(url.scheme) !== value) url.port = value;
  }

  rest = splitTail(rest, url, isSpecial(url.scheme) ? "\"<>'" : '"<>');
  let path = encoded(rest, '"<>`{}');
  if (path !== "" || isSpecial(url.scheme)) path = withoutDotSegments(path === "" ? "/" : path);
  url.path = path;
  return url;
}

export function hasCredentials(url: CheckedUrl): boolean {
  return url.username !== "" || url.password !== "";
}

/** The canonical text of a read address. */
export function serializeUrl(url: CheckedUrl): string {
  let out = url.scheme + ":";
  if (!url.opaque) {
    out += "//";
    if (hasCredentials(url)) out += url.username + (url.password !== "" ? ":" + url.password : "") + "@";
    out += url.host;
    if (url.port !== null) out += ":" + String(url.port);
  }
  out += url.path;
  if (url.query !== null) out += "?" + url.query;
  if (url.fragment !== null) out += "#" + url.fragment;
  return out;
}
