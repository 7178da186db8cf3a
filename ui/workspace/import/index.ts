export { ImportError, damageHint, isImportError } from "./importError";
export type { ImportedDrawing } from "./drawing";
export { importFile, importAccept } from "./importFile";
export { sniffImportFormat, type ImportFormat } from "./sniff";
export { readSvgImport } from "./svgImport";
export { readPostScript } from "./postScript";
export { psTokens, type PsToken } from "./psTokens";
export { readHpgl } from "./hpgl";
