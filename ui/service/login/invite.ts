// The shape of an invitation code (and of an application's reference).

/** Three groups of four letters or digits joined by "-", in any letter case. */
export const inviteCodePattern = /^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/i;

/** The form a code takes, shown as a placeholder: a digit and a capital letter alternating. */
export const inviteCodeExample = "1A2B-3C4D-5E6F";

/** How long the code field must rest before a complete code is previewed. */
export const invitePreviewDelayMs = 300;
