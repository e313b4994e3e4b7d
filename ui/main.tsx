import { bootstrapUi } from "./app";

bootstrapUi();
