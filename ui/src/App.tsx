import { BootPage } from "./BootPage";

export function App() {
  return <BootPage />;
}
