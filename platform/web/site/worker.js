// The program's side of the page: a Web Worker that runs the program (quillborrow.js, built
// with emscripten) with its files set up, and is the other end of platform/web/page_bridge.cpp.
//
// Keys come through a ring in a SharedArrayBuffer that the page writes and this worker reads,
// waiting on it with Atomics.wait while the program waits for a key; so does the page's stop
// request. Frames, diagnostics and finished files go to the page as messages. The files the
// program writes go to files of the Origin Private File System, opened here before the program
// starts (a sync access handle can only be had by waiting, which the program cannot do); where
// the browser has no such files (no Origin Private File System, or one without sync access
// handles), they are kept in this worker's memory instead, up to MEMORY_LIMIT bytes for the
// files of a run together, beyond which a write fails as a full quota does.
"use strict";

// The program's WebAssembly, fetched and compiled from the moment the worker starts, while the
// page and the worker set up the rest (a server that does not call it application/wasm: from
// its bytes).
const compiled = WebAssembly.compileStreaming
  ? WebAssembly.compileStreaming(fetch("quillborrow.wasm")).catch(() => compileFromBytes())
  : compileFromBytes();
compiled.catch(() => {});  // (said when the program is started)
// Its JavaScript, fetched meanwhile too, and run once the program's files are set up.
const glue = fetch("quillborrow.js")
  .then(async (response) => (response.ok ? new Blob([await response.arrayBuffer()], { type: "text/javascript" }) : null))
  .catch(() => null);
importScripts("ring.js");

async function compileFromBytes() {
  const response = await fetch("quillborrow.wasm");
  if (!response.ok) throw new Error(`quillborrow.wasm: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

let ring = null;
let pageFiles = [];
let runId = "";
// What the browser's storage took when the program started, and what the page's files have
// taken since (the program holds writes back only while it has room: page_file_writes.cpp).
let storageRoom = 0;
let storageTaken = 0;

// The most the files of one run may hold where they are kept in memory.
const MEMORY_LIMIT = 256 * 1024 * 1024;

// A file kept in memory, with the calls of a sync access handle that the program's side makes.
// A write beyond the room left fails as the storage's quota does.
class MemoryFile {
  constructor(room) {
    this.room = room;  // () => the bytes the files of the run may still take
    this.bytes = new Uint8Array(0);
    this.size = 0;
  }
  write(data, { at }) {
    const end = at + data.length;
    if (end > this.size && end - this.size > this.room()) {
      throw new DOMException("The page's memory for its files is full", "QuotaExceededError");
    }
    this.reserve(end);
    this.bytes.set(data, at);
    if (end > this.size) {
      memoryTaken += end - this.size;
      this.size = end;
    }
    return data.length;
  }
  truncate(size) {
    if (size > this.size) {
      if (size - this.size > this.room()) throw new DOMException("The page's memory for its files is full", "QuotaExceededError");
      this.reserve(size);
      this.bytes.fill(0, this.size, size);
    }
    memoryTaken += size - this.size;
    this.size = size;
  }
  reserve(size) {
    if (size <= this.bytes.length) return;
    const grown = new Uint8Array(Math.min(Math.max(size, this.bytes.length * 2, 65536), Math.max(size, memoryLimit)));
    grown.set(this.bytes.subarray(0, this.size));
    this.bytes = grown;
  }
  flush() {}
  close() {}
  blob() {
    return new Blob([this.bytes.subarray(0, this.size)], { type: "application/octet-stream" });
  }
}
let inMemory = false;
let memoryLimit = MEMORY_LIMIT;
let memoryTaken = 0;

// Whether the browser may give the worker files it can write synchronously (whether it does is
// known when the page's files are opened).
function syncFilesOffered() {
  return !!navigator.storage?.getDirectory && typeof FileSystemFileHandle !== "undefined" &&
    "createSyncAccessHandle" in FileSystemFileHandle.prototype;
}

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

// A JavaScript error that escapes the program ends it: the page is told.
self.addEventListener("error", (e) => post({ t: "error", text: `worker: ${e.message}` }));
self.addEventListener("unhandledrejection", (e) => post({ t: "error", text: `worker: ${e.reason}` }));

self.onmessage = (e) => {
  if (e.data.t === "start") {
    start(e.data).catch((error) => post({ t: "error", text: String(error), unused: closeUnused() }));
  }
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
  const opened = [];
  if (inMemory) {
    const room = () => Math.max(0, memoryLimit - memoryTaken);
    for (let k = 0; k < count; k++) opened.push({ name: null, handle: new MemoryFile(room), taken: false, open: true });
    return opened;
  }
  pageFiles = opened;  // what is open, should the rest fail
  await holdFiles();
  const root = await navigator.storage.getDirectory();
  for (let k = 0; k < count; k++) {
    const name = `quillborrow-${runId}-${k}`;
    const handle = await (await root.getFileHandle(name, { create: true })).createSyncAccessHandle();
    handle.truncate(0);
    opened.push({ name, handle, taken: false, open: true });
  }
  return opened;
}

// The worker holds a lock named after its run while its files may be open (until it ends):
// a page that tidies the storage waits for it before it removes the run's files, which the
// browser refuses to remove while they are open (a page closed before its worker has gone).
let filesHeld = null;
function holdFiles() {
  if (!navigator.locks) return Promise.resolve();
  filesHeld ??= new Promise((held) => {
    navigator.locks.request(`quillborrow-files-${runId}`, () => {
      held();
      return new Promise(() => {});  // as long as the worker lives
    }).catch(() => held());
  });
  return filesHeld;
}

function closeUnused() {
  const unused = [];
  for (const file of pageFiles) {
    if (!file.open) continue;
    file.handle.close();
    file.open = false;
    if (!file.taken && file.name) unused.push(file.name);
  }
  return unused;
}

// What the program's side calls (page_bridge.cpp): every answer is synchronous.
const page = {
  fixedTime: null,
  language: "",  // the page's own language, which the program's own words follow
  glyphs(points) {
    post({ t: "glyphs", points }, [points.buffer]);
  },
  diagnostic(text) {
    post({ t: "diagnostic", text });
  },
  frame(columns, rows, changed, cells, cursorRow, cursorColumn, cursorShape, bell, last, itemLines, itemAttribute) {
    post({ t: "frame", columns, rows, changed, cells, cursorRow, cursorColumn, cursorShape, bell, last,
      itemLines, itemAttribute }, [changed.buffer, cells.buffer]);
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
  // 0: done; 1: the storage is full (the quota); 2: it failed otherwise; 3: the memory for the
  // files is full.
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
      return failure(error);
    }
  },
  room() {
    if (inMemory) return Math.max(0, memoryLimit - memoryTaken);
    return Math.max(0, storageRoom - storageTaken);
  },
  resizeFile(file, size) {
    try {
      pageFiles[file].handle.truncate(size);
      return 0;
    } catch (error) {
      return failure(error);
    }
  },
  handOver(file, name, size) {
    const f = pageFiles[file];
    try {
      // The file is what the program counts as written: nothing of a write that failed.
      // (Closed, not flushed: the page reads it back at once, and a flush to the disk cost a
      // tenth of a long run's time.)
      f.handle.truncate(size);
    } catch (error) {
      post({ t: "notice", text: `${name} could not be kept whole: ${error}` });
    } finally {
      f.handle.close();
      f.open = false;
    }
    const closedAt = performance.timeOrigin + performance.now();
    if (inMemory) post({ t: "file", name, blob: f.handle.blob(), size, closedAt });
    else post({ t: "file", name, storedAs: f.name, size, closedAt });
  },
};

function failure(error) {
  if (error.name !== "QuotaExceededError") return 2;
  return inMemory ? 3 : 1;
}

async function openFiles(count) {
  try {
    pageFiles = await openPageFiles(count);
  } catch {
    // The browser has the calls but no such files (WebKit: "not supported").
    for (const file of pageFiles) file.handle?.close();
    inMemory = true;
    pageFiles = await openPageFiles(count);
  }
}

async function start(options) {
  runId = options.runId;
  ring = new KeyRing(options.ring);
  page.fixedTime = options.fixedTime || null;
  page.language = options.language || "";
  inMemory = options.files === "memory" || !syncFilesOffered();
  memoryLimit = options.memoryLimit || MEMORY_LIMIT;
  memoryTaken = 0;
  // The lists and the files at the same time.
  const [lists] = await Promise.all([options.lists || shippedLists(), openFiles(options.pageFiles || 2)]);
  post({ t: "storage", inMemory, limit: memoryLimit });
  if (!inMemory) {
    const estimate = await navigator.storage.estimate();
    storageRoom = Math.max(0, (estimate.quota || 0) - (estimate.usage || 0));
  }
  self.Module = {
    page,
    arguments: options.arguments || [],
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
    // The WebAssembly compiled since the worker started.
    instantiateWasm: (imports, receive) => {
      compiled.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance))
        .catch((error) => post({ t: "error", text: `the program could not be loaded: ${error}`, unused: closeUnused() }));
      return {};
    },
    onExit: (code) => post({ t: "exit", code, unused: closeUnused(), memory: self.Module.HEAP8?.length }),
    onAbort: (what) => post({ t: "error", text: `the program stopped: ${what}`, unused: closeUnused() }),
  };
  const code = await glue;
  const url = code && URL.createObjectURL(code);
  try {
    importScripts(url || "quillborrow.js");
  } finally {
    if (url) URL.revokeObjectURL(url);
  }
}
