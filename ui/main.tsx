import { bootstrapUi } from "./screens";

bootstrapUi();
