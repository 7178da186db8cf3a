// Diagnostics and support: log redaction, the report head, and the two dialogs.
export * from "./redact";
export * from "./report";
export { DiagnosticsPanel, diagnosticsReasons, type DiagnosticsLogReply } from "./DiagnosticsPanel";
export { SupportDialog, type RemoteState } from "./SupportDialog";
