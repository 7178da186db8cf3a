import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../foundation/style.css";
import "../foundation/theme";
import { startSession } from "../workspace/startSession";
import { App } from "./App";

void startSession();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
