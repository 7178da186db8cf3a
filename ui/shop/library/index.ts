// The pattern library and its artwork preview.
export { PatternLibrary, entryName, type PatternLibraryProps, type RequestPrefill } from "./PatternLibrary";
export { ArtworkViewer } from "./ArtworkViewer";
export { openImportChooser, importFileEvent } from "./importChooser";
export { filterChoices, rowMatches, searchText, activeFilters } from "./filters";
