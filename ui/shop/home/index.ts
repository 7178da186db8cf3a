// The Home tab: its faces, the plotter note, the account dashboard, the cut
// statistics and the Activity page.
export { HomeTab, homeFaces, type HomeTabProps, type HomeFaceId, type JobsFace } from "./HomeTab";
export { HomeFace, useDashboardData, type HomeFaceProps } from "./HomeFace";
export { StatisticsPage, activityFigures, activityRows } from "./StatisticsPage";
export { PlotterNudge } from "./PlotterNudge";
export { CutRecordCard, JobNotesCard, ProjectsCard, RollsCard, noNotesText, notesLimit, notesDelayMs, cutCardRows, projectCardRows } from "./cards";
export {
  loadDashboardData,
  emptyDashboard,
  cutActivityStats,
  lowStockRolls,
  rollsOnHandYd,
  normaliseFileName,
  fullTitle,
  matchCutToPattern,
  openPatternFromHome,
  homeFaceOf,
  plotterElsewhere,
  setPlotterElsewhere,
  plotterElsewhereKey,
  statsWindowDays,
  logReadLimit,
  lowRollYd,
  ambiguousRowText,
  rowNotInCatalogueText,
  patternNotOpenedText,
  type DashboardData,
  type LogRow,
  type CutActivityStats,
  type CutMatch,
  type HomeFaceKind,
} from "./dashboard";
