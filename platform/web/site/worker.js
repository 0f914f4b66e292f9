// The program's side of the page: a Web Worker that runs the program (quillborrow.js, built
// with emscripten) with its files set up, and is the other end of platform/web/page_bridge.cpp.
//
// Keys come through a ring in a SharedArrayBuffer that the page writes and this worker reads,
// waiting on it with Atomics.wait while the program waits for a key; so does the page's stop
// request. Frames, diagnostics and finished files go to the page as messages. The files the
// program writes go to files of the Origin Private File System, opened here before the program
// starts (a sync access handle can only be had by waiting, which the program cannot do).
"use strict";
importScripts("ring.js");

let ring = null;
let pageFiles = [];
let runId = "";
// What the browser's storage took when the program started, and what the page's files have
// taken since (the program holds writes back only while it has room: page_file_writes.cpp).
let storageRoom = 0;
let storageTaken = 0;

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

// A JavaScript error that escapes the program ends it: the page is told.
self.addEventListener("error", (e) => post({ t: "error", text: `worker: ${e.message}` }));
self.addEventListener("unhandledrejection", (e) => post({ t: "error", text: `worker: ${e.reason}` }));

self.onmessage = (e) => {
  if (e.data.t === "start") start(e.data).catch((error) => post({ t: "error", text: String(error) }));
};

const LIST_NAMES = ["kuka.dat", "tekee.dat", "kohde.dat", "milloin.dat", "missa.dat"];

async function shippedLists() {
  return Promise.all(LIST_NAMES.map(async (name) => {
    const response = await fetch(`kamat/${name}`);
    if (!response.ok) throw new Error(`kamat/${name}: ${response.status} ${response.statusText}`);
    return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
  }));
}

// Files of the page's own, each taken by one file the program writes. Named after the run, so
// that the page can tell the files of a run still going on from those of a page closed before.
async function openPageFiles(count) {
  const root = await navigator.storage.getDirectory();
  const opened = [];
  for (let k = 0; k < count; k++) {
    const name = `quillborrow-${runId}-${k}`;
    const handle = await (await root.getFileHandle(name, { create: true })).createSyncAccessHandle();
    handle.truncate(0);
    opened.push({ name, handle, taken: false, open: true });
  }
  return opened;
}

function closeUnused() {
  const unused = [];
  for (const file of pageFiles) {
    if (!file.open) continue;
    file.handle.close();
    file.open = false;
    if (!file.taken) unused.push(file.name);
  }
  return unused;
}

// What the program's side calls (page_bridge.cpp): every answer is synchronous.
const page = {
  fixedTime: null,
  glyphs(points) {
    post({ t: "glyphs", points }, [points.buffer]);
  },
  diagnostic(text) {
    post({ t: "diagnostic", text });
  },
  frame(columns, rows, changed, cells, cursorRow, cursorColumn, cursorShape, bell, last) {
    post({ t: "frame", columns, rows, changed, cells, cursorRow, cursorColumn, cursorShape, bell, last },
      [changed.buffer, cells.buffer]);
  },
  nextKey(out, timeoutMs) {
    return ring.take(out, timeoutMs);
  },
  stopRequest() {
    return ring.stopRequest();
  },
  framesDrawn() {
    return ring.framesDrawn();
  },
  takeFile() {
    const file = pageFiles.findIndex((f) => !f.taken);
    if (file < 0) return -1;
    pageFiles[file].taken = true;
    return file;
  },
  // 0: done; 1: the storage is full (the quota); 2: it failed otherwise.
  writeFile(file, at, bytes) {
    const handle = pageFiles[file].handle;
    try {
      const written = handle.write(bytes, { at });
      if (written === bytes.length) {
        storageTaken += written;
        return 0;
      }
      // Chromium answers a write past the quota with its own error code in the count, which
      // reads as a huge number (-8, "no space"), where the standard has it throw.
      if (written > bytes.length) return (written | 0) === -8 ? 1 : 2;
      // A write cut short is one that found no more room: what it stored is taken back.
      handle.truncate(at);
      return 1;
    } catch (error) {
      return error.name === "QuotaExceededError" ? 1 : 2;
    }
  },
  room() {
    return Math.max(0, storageRoom - storageTaken);
  },
  resizeFile(file, size) {
    try {
      pageFiles[file].handle.truncate(size);
      return 0;
    } catch (error) {
      return error.name === "QuotaExceededError" ? 1 : 2;
    }
  },
  handOver(file, name, size) {
    const f = pageFiles[file];
    try {
      // The file is what the program counts as written: nothing of a write that failed.
      f.handle.truncate(size);
      f.handle.flush();
    } catch (error) {
      post({ t: "notice", text: `${name} could not be kept whole: ${error}` });
    } finally {
      f.handle.close();
      f.open = false;
    }
    post({ t: "file", name, storedAs: f.name, size, closedAt: performance.timeOrigin + performance.now() });
  },
};

async function start(options) {
  runId = options.runId;
  ring = new KeyRing(options.ring);
  page.fixedTime = options.fixedTime || null;
  const lists = options.lists || (await shippedLists());
  pageFiles = await openPageFiles(options.pageFiles || 2);
  const estimate = await navigator.storage.estimate();
  storageRoom = Math.max(0, (estimate.quota || 0) - (estimate.usage || 0));
  self.Module = {
    page,
    arguments: [],
    locateFile: (name) => name,
    print: (text) => post({ t: "print", text }),
    printErr: (text) => post({ t: "print", text }),
    preRun: [() => {
      const fs = self.Module.FS;
      fs.mkdir("/quillborrow");
      fs.mkdir("/quillborrow/kamat");
      for (const list of lists) fs.writeFile(`/quillborrow/kamat/${list.name}`, list.bytes);
      fs.chdir("/quillborrow");
    }],
    onExit: (code) => post({ t: "exit", code, unused: closeUnused(), memory: self.Module.HEAP8?.length }),
    onAbort: (what) => post({ t: "error", text: `the program stopped: ${what}`, unused: closeUnused() }),
  };
  importScripts("quillborrow.js");
}
