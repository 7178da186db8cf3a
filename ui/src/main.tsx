import "../foundation/style.css";
import "../foundation/theme";
import { bootstrapApp } from "../workspace/boot/bootstrapApp";

bootstrapApp();
