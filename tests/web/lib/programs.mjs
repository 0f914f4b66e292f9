// Runs the native program and the web build's Node form on the same answers in directories
// made alike, with the clock frozen at one time of day (faketime) in one time zone, so that
// both make the same sentences; and reads back what they left.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { nativeProgram, nodeProgram, mustExist } from "./paths.mjs";

// The time of day both runs read, as faketime's absolute time (which stands still).
export const frozenTime = "2024-01-01 12:34:56";

// `output`: a file to open as standard output in place of a pipe (such as /dev/full).
export function run(program, directory, input, output, args = []) {
  const command = [...(program === "native" ? [nativeProgram] : [process.execPath, nodeProgram]), ...args];
  const stdout = output ? fs.openSync(output, "w") : "pipe";
  const result = spawnSync("faketime", ["-f", frozenTime, ...command], {
    cwd: directory, input, maxBuffer: 1 << 30, timeout: 120_000, stdio: ["pipe", stdout, "pipe"],
    env: { ...process.env, TZ: "UTC", FAKETIME_DONT_FAKE_MONOTONIC: "1", LC_ALL: "C.UTF-8" },
  });
  if (output) fs.closeSync(stdout);
  // A program that ends before it has read all its input (a run refused at its start) leaves
  // the rest unwritten: the run is what it did, not a failure of the runner.
  const unread = result.error?.code === "EPIPE" && (result.status !== null || result.signal);
  if (result.error && !unread) throw result.error;
  return { out: result.stdout ?? Buffer.alloc(0), err: result.stderr, code: result.status ?? 128 + (os.constants.signals[result.signal] ?? 0) };
}

export function checkPrograms() {
  mustExist(nativeProgram, "build the native program (cmake --preset release && cmake --build --preset release)");
  mustExist(nodeProgram, "build the web program (scripts/web.sh)");
}

// Every entry below `directory`: files with their bytes, links with their targets.
export function snapshot(directory) {
  const entries = {};
  const walk = (dir, prefix) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const full = path.join(dir, name);
      const key = prefix + name;
      const stat = fs.lstatSync(full);
      if (stat.isSymbolicLink()) entries[key] = `-> ${fs.readlinkSync(full)}`;
      else if (stat.isDirectory()) {
        entries[key + "/"] = "directory";
        walk(full, key + "/");
      } else entries[key] = fs.readFileSync(full).toString("latin1");
    }
  };
  walk(directory, "");
  return entries;
}

export function temporaryDirectory(label) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `quillborrow-${label}-`));
}
