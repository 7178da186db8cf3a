export * from "./cutOrder";
export { CutPreview, type CutPreviewProps } from "./CutPreview";
