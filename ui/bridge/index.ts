export * from "./shell";
export { installPageLog, startPageLog } from "./pageLog";
