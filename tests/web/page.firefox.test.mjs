// The page's tests (page_suite.mjs) in Firefox.
import { pageTests } from "./page_suite.mjs";

pageTests("firefox");
