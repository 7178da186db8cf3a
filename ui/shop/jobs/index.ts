// The jobs face of the Home tab and what it reads a job by.
export { JobsPage, type JobsPageProps } from "./JobsPage";
export { WarrantyDialog, type WarrantyDialogProps } from "./WarrantyDialog";
export * from "./jobText";
