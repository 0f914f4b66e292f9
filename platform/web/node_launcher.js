// The program under Node: `node quillborrow.js ARGUMENTS`. The program itself
// (quillborrow_wasm.js, with its WebAssembly) runs in one synchronous call, in which Node's
// signal handlers never get a turn; so it runs in a worker thread, and this thread takes the
// signals. Each signal that ends a process is handed to the program as a stop request in
// shared memory, which the program takes at its next stop check as the native program takes
// the signal: it ends its run and keeps every sentence made. A stop signal (SIGINT, SIGTERM,
// SIGHUP) then ends the process with 128 + the signal's number; any other is raised again, at
// its default, and ends the process itself (SIGUSR1 too, which would otherwise make Node
// listen for a debugger). Where the program cannot take the request (a wait inside a call to
// the system, such as a read of its standard input or the open of a FIFO without a writer),
// the signal is raised again at its default a second later, and ends the process itself.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { Worker } = require("worker_threads");

// How long the program has to take a stop request before the process ends without it.
const kStopGraceMs = 1000;
// The signals the native program takes as a request to stop, and those that end it after its
// run has ended as a stop ends it. Node cannot listen for the real-time signals (their default
// ends the process where it stands), nor for those it keeps for itself.
const kStopSignals = ["SIGINT", "SIGTERM", "SIGHUP"];
const kFatalSignals = [
  "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGIO",
  "SIGPWR", "SIGSTKFLT", "SIGSYS", "SIGTRAP",
].filter((name) => name in os.constants.signals);

// The first stop request's signal number (0: none), read by the program.
const stop = new Int32Array(new SharedArrayBuffer(4));
let taken = null;  // the name of the signal taken

// Standard streams stay the process's own descriptors, written by the program directly; the
// worker's stream objects are not piped to this thread's (which would make Node set the
// descriptors non-blocking under the program). What Node itself says in the worker on its
// standard error (an uncaught error) is passed on.
const worker = new Worker(path.join(__dirname, "quillborrow_wasm.js"), {
  argv: process.argv.slice(2),
  workerData: { stop },
  stdin: false,
  stdout: true,
  stderr: true,
});
worker.stdout.resume();
worker.stderr.on("data", (chunk) => fs.writeSync(2, chunk));

// Ends the process as the signal taken ends it, once the program has ended its run, or
// (`stuck`) when it could not take the request: the signal is raised again at its default,
// which ends the process where a thread waits inside a call to the system (an exit would wait
// for that thread).
function end(exitCode, stuck) {
  if (taken !== null && (stuck || kFatalSignals.includes(taken))) {
    for (const name of [...kStopSignals, ...kFatalSignals]) process.removeAllListeners(name);
    process.kill(process.pid, taken);
  }
  process.exit(exitCode);
}

for (const name of [...kStopSignals, ...kFatalSignals]) {
  process.on(name, () => {
    const number = os.constants.signals[name];
    if (Atomics.compareExchange(stop, 0, 0, number) !== 0) return;
    taken = name;
    setTimeout(() => end(128 + number, true), kStopGraceMs).unref();
  });
}

worker.on("error", () => end(1, false));
worker.on("exit", (code) => end(code, false));
