// Cut records, their pictures and printable sheets, problem reports, send
// advice and the outbox.
export * from "./cutRecords";
export * from "./cutPicture";
export * from "./memories";
export * from "./advice";
export * from "./problemReport";
export * from "./outbox";
