// Where the tests find what they test: the web build (scripts/web.sh builds it) and the native
// program they hold it against. QB_WEB_BUILD and QB_NATIVE choose others.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const webBuild = process.env.QB_WEB_BUILD || path.join(repository, "build-web");
export const site = path.join(webBuild, "site");
export const nodeProgram = path.join(webBuild, "node", "quillborrow.js");
export const nativeProgram = process.env.QB_NATIVE || path.join(repository, "build-release", "quillborrow");
export const shippedLists = path.join(repository, "kamat");

export function mustExist(file, hint) {
  if (!fs.existsSync(file)) throw new Error(`${file} is missing: ${hint}`);
}
