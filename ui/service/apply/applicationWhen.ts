// When an application was sent or decided, in words. These words stay as
// written in every language.

const months = [
  "January", "February", "March", "April", "May", "June",
  "July", "August", "September", "October", "November", "December",
];

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** "today at HH:MM" for today's local date, "on D Month YYYY" otherwise. */
export function applicationWhen(text: string | null | undefined, now: Date = new Date()): string {
  const at = typeof text === "string" && text.trim() !== "" ? new Date(text) : null;
  if (at === null || Number.isNaN(at.getTime())) return "— the service did not say when";
  const sameDay = at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth() && at.getDate() === now.getDate();
  if (sameDay) return `today at ${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}`;
  return `on ${at.getDate()} ${months[at.getMonth()]} ${at.getFullYear()}`;
}
