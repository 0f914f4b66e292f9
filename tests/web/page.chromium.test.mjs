// The page's tests (page_suite.mjs) in Chromium.
import { pageTests } from "./page_suite.mjs";

pageTests("chromium");
