// The pattern library with its artwork preview and vehicle requests, and the friends page.
export { PatternLibrary, entryName, type PatternLibraryProps } from "./PatternLibrary";
export { VehicleRequests, PatternRequestForm, PatternRequestList, type RequestPrefill, type PatternRequestFormProps } from "./VehicleRequests";
export { FriendsPage, type FriendsPageProps } from "./FriendsPage";
export { ArtworkViewer } from "./ArtworkViewer";
export { openImportChooser, importFileEvent } from "./importChooser";
export { filterChoices, rowMatches, searchText, activeFilters } from "./filters";
