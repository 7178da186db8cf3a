// The rows of the friends page as the page holds them: friendships between
// shops and the files they sent each other. Rows come from another party, so
// every field is read for what it is and anything else becomes a safe default.

export interface Friendship {
  id: string;
  /** "accepted" or "pending". */
  status: string;
  /** The other shop asked this one. */
  incoming: boolean;
  shopId: string;
  shopName: string;
}

export interface ShareMessage {
  id: string;
  mine: boolean;
  body: string;
  createdAt: string;
}

export interface Share {
  id: string;
  incoming: boolean;
  shopName: string;
  title: string;
  note: string | null;
  /** offered, taken, declined or withdrawn. */
  status: string;
  /** How many things in it are new to this shop. */
  unread: number;
  messages: ShareMessage[];
}

const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");

function count(value: unknown): number {
  if (value === true) return 1;
  const n = typeof value === "number" ? value : typeof value === "string" ? Number(value) : 0;
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
}

const record = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};

export function friendshipFromRow(value: unknown): Friendship {
  const row = record(value);
  return {
    id: text(row.id),
    status: text(row.status),
    incoming: row.incoming === true,
    shopId: text(row.shopId),
    shopName: text(row.shopName),
  };
}

export function shareFromRow(value: unknown): Share {
  const row = record(value);
  const note = text(row.note).trim();
  return {
    id: text(row.id),
    incoming: row.incoming === true,
    shopName: text(row.shopName),
    title: text(row.title),
    note: note === "" ? null : note,
    status: text(row.status),
    unread: count(row.unread),
    messages: (Array.isArray(row.messages) ? row.messages : []).map((m, i) => {
      const message = record(m);
      return { id: text(message.id) || String(i), mine: message.mine === true, body: text(message.body), createdAt: text(message.createdAt) };
    }),
  };
}

/** The status the answer of a friend request carries: its first row's, or its own. */
export function answeredStatus(answer: unknown): string {
  const row = Array.isArray(answer) ? answer[0] : answer;
  return text(record(row).status);
}
