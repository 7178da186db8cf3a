// Small request helpers for the stand-in's tests.
import { request as httpRequest } from "node:http";
import { inject } from "vitest";

export const url = () => inject("standinUrl");

export interface Reply {
  status: number;
  body: any;
  headers: Headers;
}

/** A JSON POST; body is the parsed answer (null when empty or not JSON). */
export async function post(path: string, body: unknown = {}, token?: string, headers: Record<string, string> = {}): Promise<Reply> {
  const response = await fetch(`${url()}${path}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}), ...headers },
    body: JSON.stringify(body),
  });
  const text = await response.text();
  let parsed: unknown = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = null;
  }
  return { status: response.status, body: parsed, headers: response.headers };
}

export function table(name: string, request: Record<string, unknown>, token?: string): Promise<Reply> {
  return post(`/table/${name}`, request, token);
}

export function rpc(name: string, args: Record<string, unknown>, token?: string): Promise<Reply> {
  return post(`/rpc/${name}`, args, token);
}

/** A POST whose path goes out exactly as written (fetch would resolve ".." and "%2e%2e"). */
export function rawPost(path: string, body: Buffer | string, headers: Record<string, string> = {}): Promise<{ status: number; body: Buffer }> {
  const target = new URL(url());
  return new Promise((resolve, reject) => {
    const request = httpRequest(
      { host: target.hostname, port: target.port, method: "POST", path, headers: { "content-length": String(Buffer.byteLength(body)), ...headers } },
      (response) => {
        const chunks: Buffer[] = [];
        response.on("data", (c: Buffer) => chunks.push(c));
        response.on("end", () => resolve({ status: response.statusCode ?? 0, body: Buffer.concat(chunks) }));
      },
    );
    request.on("error", reject);
    request.end(body);
  });
}
