// The Friends face: shops befriend each other and send each other their own
// files, with a short thread of messages on every file. Names, titles, notes
// and messages come from other shops and are shown as plain text only.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { confirmAsk } from "../../foundation/ask";
import { noticeStore, reportFailure } from "../../foundation/notices";
import { currentLanguage, translate } from "../../foundation/translate";
import { useLanguage } from "../../foundation/useLanguage";
import { serviceClient, type ServiceClient } from "../../service/client";
import { catalogueBrowserStore } from "../../service/documents/browserStore";
import { cachePatternRow } from "../../service/documents/catalogue";
import { answeredStatus, friendshipFromRow, shareFromRow, type Friendship, type Share } from "./friends";
import { entryName } from "./PatternLibrary";

export interface FriendsPageProps {
  /** The face is showing: the lists are read each time it becomes so. */
  active: boolean;
  /** Opens a pattern in a tab. */
  onOpenVehicle(patternId: string): void;
}

/** The longest note or message a shop may send. */
export const messageLimit = 1000;

const shareStateWords: Readonly<Record<string, string>> = {
  offered: "waiting to be taken",
  taken: "taken",
  declined: "declined",
  withdrawn: "withdrawn",
};

function shareStateWord(status: string): string {
  const word = shareStateWords[status];
  return word === undefined ? status : translate(word);
}

/** A message's local date and time in the interface language. */
function messageTime(when: string): string {
  const at = new Date(when);
  if (Number.isNaN(at.getTime())) return "";
  return new Intl.DateTimeFormat(currentLanguage() === "ru" ? "ru-RU" : "en-GB", {
    day: "numeric",
    month: "short",
    hour: "2-digit",
    minute: "2-digit",
  }).format(at);
}

/** Shows an already translated sentence as a success notice. */
function tell(text: string): void {
  noticeStore.getState().push({ kind: "success", text, ttl: 6000 });
}

export function FriendsPage({ active, onOpenVehicle }: FriendsPageProps) {
  useLanguage();
  const client = serviceClient();
  if (!client) {
    return (
      <section className="friends">
        <p className="friends__none">{translate("Friends and shared files need the ZEFT service.")}</p>
      </section>
    );
  }
  return <Friends client={client} active={active} onOpenVehicle={onOpenVehicle} />;
}

function Friends({ client, active, onOpenVehicle }: FriendsPageProps & { client: ServiceClient }) {
  const files = client.files;
  const [friendships, setFriendships] = useState<Friendship[]>([]);
  const [shares, setShares] = useState<Share[]>([]);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [email, setEmail] = useState("");
  const [sendTo, setSendTo] = useState("");
  const [sendFile, setSendFile] = useState("");
  const [note, setNote] = useState("");
  const [threads, setThreads] = useState<ReadonlySet<string>>(new Set());
  const [drafts, setDrafts] = useState<Readonly<Record<string, string>>>({});
  const rows = catalogueBrowserStore((s) => s.rows);

  const load = useCallback(async () => {
    try {
      const [f, s] = await Promise.all([files.listFriendships(), files.listShares()]);
      setFriendships(f.map(friendshipFromRow));
      setShares(s.map(shareFromRow));
    } catch (failure) {
      reportFailure(failure, "Friends");
    }
  }, [files]);

  useEffect(() => {
    if (!active) return;
    void catalogueBrowserStore.getState().ensure();
    void load();
  }, [active, load]);

  /** Runs one action: buttons off meanwhile, its notice, both lists read again; a failure is reported by name and changes nothing. */
  const act = async (name: string, work: () => Promise<string | null>): Promise<boolean> => {
    if (running.current) return false;
    running.current = true;
    setBusy(true);
    try {
      const said = await work();
      if (said !== null) tell(said);
      await load();
      return true;
    } catch (failure) {
      reportFailure(failure, name);
      return false;
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const incoming = friendships.filter((f) => f.incoming && f.status === "pending");
  const friends = friendships.filter((f) => f.status === "accepted");
  const asked = friendships.filter((f) => !f.incoming && f.status === "pending");
  const ownFiles = useMemo(() => (rows ?? []).filter((r) => r.ownFile), [rows]);
  const friendIds = new Set(friends.map((f) => f.shopId));
  const target = friendIds.has(sendTo) ? sendTo : "";
  const file = ownFiles.some((r) => r.id === sendFile) ? sendFile : "";

  const endFriendship = async (friend: Friendship) => {
    const sure = await confirmAsk(translate("Stop being friends with {name}? Files already sent stay where they are.", { name: friend.shopName }), translate("End"));
    if (sure) await act("End", async () => (await files.endFriendship(friend.id), null));
  };

  const take = (share: Share) =>
    act("Take the file", async () => {
      const saved = await files.receiveShare(share.id);
      const entry = cachePatternRow(saved.pattern);
      catalogueBrowserStore.getState().upsert(entry);
      const title = share.title || entryName(entry);
      tell(translate("“{title}” is now one of your files.", { title }));
      onOpenVehicle(saved.pattern.id);
      return null;
    });

  const toggleThread = (share: Share) => {
    const open = threads.has(share.id);
    const next = new Set(threads);
    if (open) next.delete(share.id);
    else next.add(share.id);
    setThreads(next);
    if (!open && share.unread > 0) {
      files.markShareSeen(share.id).then(load, () => {
        // Still unread; nothing else depends on the mark.
      });
    }
  };

  const postMessage = (share: Share) =>
    act("Send", async () => {
      await files.postShareMessage(share.id, (drafts[share.id] ?? "").trim());
      setDrafts((d) => ({ ...d, [share.id]: "" }));
      return null;
    });

  return (
    <section className="friends" aria-busy={busy}>
      {incoming.length > 0 && (
        <div className="friends__block">
          <h3 className="friends__title">{translate("Friend requests")}</h3>
          <ul className="friends__list">
            {incoming.map((f) => (
              <li key={f.id} className="friends__row" data-friendship={f.id}>
                <span className="friends__name">{f.shopName}</span>
                <button type="button" className="btn btn--small btn--primary" disabled={busy} onClick={() => void act("Accept", async () => (await files.answerFriendship(f.id, true), null))}>
                  {translate("Accept")}
                </button>
                <button type="button" className="btn btn--small" disabled={busy} onClick={() => void act("Decline", async () => (await files.answerFriendship(f.id, false), null))}>
                  {translate("Decline")}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}

      <div className="friends__block">
        <h3 className="friends__title">{translate("Send a file")}</h3>
        {friends.length === 0 ? (
          <p className="friends__note">{translate("A file goes only to a friend. Ask a shop below first.")}</p>
        ) : (
          <div className="friends__send">
            <select className="fields__in" aria-label={translate("To which shop…")} value={target} onChange={(e) => setSendTo(e.target.value)}>
              <option value="">{translate("To which shop…")}</option>
              {friends.map((f) => (
                <option key={f.id} value={f.shopId}>
                  {f.shopName}
                </option>
              ))}
            </select>
            <select className="fields__in" aria-label={translate("Which of your files…")} value={file} onChange={(e) => setSendFile(e.target.value)}>
              <option value="">{translate("Which of your files…")}</option>
              {ownFiles.map((r) => (
                <option key={r.id} value={r.id}>
                  {entryName(r)}
                </option>
              ))}
            </select>
            <textarea
              className="fields__in friends__text"
              aria-label={translate("A note (optional)")}
              placeholder={translate("A note (optional)")}
              maxLength={messageLimit}
              value={note}
              onChange={(e) => setNote(e.target.value.slice(0, messageLimit))}
            />
            <button
              type="button"
              className="btn btn--small btn--primary"
              disabled={busy || target === "" || file === ""}
              onClick={() =>
                void act("Send a file", async () => {
                  await files.sharePatternWithShop(file, target, note.trim() === "" ? null : note.trim());
                  setNote("");
                  return translate("The file was sent.");
                })
              }
            >
              {translate("Send")}
            </button>
          </div>
        )}
      </div>

      <div className="friends__block">
        <h3 className="friends__title">{translate("Friends")}</h3>
        {friends.length === 0 && asked.length === 0 ? (
          <p className="friends__note">{translate("No friends yet.")}</p>
        ) : (
          <ul className="friends__list">
            {friends.map((f) => (
              <li key={f.id} className="friends__row" data-friendship={f.id}>
                <span className="friends__name">{f.shopName}</span>
                <button type="button" className="btn btn--small" disabled={busy} onClick={() => void endFriendship(f)}>
                  {translate("End")}
                </button>
              </li>
            ))}
            {asked.map((f) => (
              <li key={f.id} className="friends__row" data-friendship={f.id}>
                <span className="friends__name">{translate("{name} — waiting for an answer", { name: f.shopName })}</span>
                <button type="button" className="btn btn--small" disabled={busy} onClick={() => void act("Withdraw", async () => (await files.endFriendship(f.id), null))}>
                  {translate("Withdraw")}
                </button>
              </li>
            ))}
          </ul>
        )}
        <div className="friends__ask">
          <input
            className="fields__in"
            type="email"
            aria-label={translate("The other shop's login email")}
            placeholder={translate("The other shop's login email")}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
          <button
            type="button"
            className="btn btn--small"
            disabled={busy || email.trim() === ""}
            onClick={() =>
              void act("Ask to be friends", async () => {
                const answer = await files.requestFriendship(email.trim());
                setEmail("");
                return translate(answeredStatus(answer) === "accepted" ? "You are friends now." : "The request was sent.");
              })
            }
          >
            {translate("Ask to be friends")}
          </button>
        </div>
      </div>

      <div className="friends__block">
        <h3 className="friends__title">{translate("Files")}</h3>
        {shares.length === 0 ? (
          <p className="friends__note">{translate("No files sent or received yet.")}</p>
        ) : (
          <ul className="friends__list">
            {shares.map((share) => {
              const open = threads.has(share.id);
              const closedThread = share.status === "declined" || share.status === "withdrawn";
              const draft = drafts[share.id] ?? "";
              return (
                <li key={share.id} className="share" data-share={share.id}>
                  <div className="share__head">
                    <span className="share__who">{translate(share.incoming ? "From {name}:" : "To {name}:", { name: share.shopName })}</span>
                    <span className="share__title">{share.title}</span>
                    <span className="share__state" data-status={share.status}>
                      {shareStateWord(share.status)}
                    </span>
                    {share.unread > 0 && <span className="share__new">{translate("{n} new", { n: share.unread })}</span>}
                  </div>
                  {share.note !== null && <p className="share__note">{share.note}</p>}
                  <div className="share__acts">
                    {share.incoming && !closedThread && (
                      <button type="button" className="btn btn--small btn--primary" disabled={busy} onClick={() => void take(share)}>
                        {translate(share.status === "taken" ? "Take again" : "Take the file")}
                      </button>
                    )}
                    {share.incoming && share.status === "offered" && (
                      <button type="button" className="btn btn--small" disabled={busy} onClick={() => void act("Decline", async () => (await files.declineShare(share.id), null))}>
                        {translate("Decline")}
                      </button>
                    )}
                    {!share.incoming && share.status === "offered" && (
                      <button type="button" className="btn btn--small" disabled={busy} onClick={() => void act("Withdraw", async () => (await files.withdrawShare(share.id), null))}>
                        {translate("Withdraw")}
                      </button>
                    )}
                    <button type="button" className="btn btn--small" disabled={busy} aria-expanded={open} onClick={() => toggleThread(share)}>
                      {open ? translate("Hide messages") : translate("Messages ({n})", { n: share.messages.length })}
                    </button>
                  </div>
                  {open && (
                    <div className="share__thread">
                      {share.messages.length > 0 && (
                        <ul className="share__messages">
                          {share.messages.map((m) => (
                            <li key={m.id} className={m.mine ? "msg msg--mine" : "msg"}>
                              <span className="msg__who">{m.mine ? translate("You") : share.shopName}</span>
                              <span className="msg__time">{messageTime(m.createdAt)}</span>
                              <p className="msg__body">{m.body}</p>
                            </li>
                          ))}
                        </ul>
                      )}
                      {!closedThread && (
                        <div className="share__reply">
                          <input
                            className="fields__in"
                            type="text"
                            aria-label={translate("Message")}
                            placeholder={translate("Message")}
                            maxLength={messageLimit}
                            value={draft}
                            onChange={(e) => setDrafts((d) => ({ ...d, [share.id]: e.target.value.slice(0, messageLimit) }))}
                          />
                          <button type="button" className="btn btn--small" disabled={busy || draft.trim() === ""} onClick={() => void postMessage(share)}>
                            {translate("Send")}
                          </button>
                        </div>
                      )}
                    </div>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </section>
  );
}
