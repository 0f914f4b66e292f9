// The page around the program: it makes the page cross-origin isolated where the server does
// not (coi-sw.js), starts the program in a worker (worker.js), draws its frames (screen.js),
// hands it the keys typed on the page and on the key bar, offers every file it writes for
// download, and offers to run it again once it has ended.
//
// window.quillborrow is what the page's tests read (tests/web/page.test.mjs).
import { Screen } from "./screen.js";

const $ = (id) => document.getElementById(id);

// The last few thousand times something happened.
class Recent {
  constructor(size = 8192) {
    this.times = new Float64Array(size);
    this.count = 0;
  }
  push(time) {
    this.times[this.count++ % this.times.length] = time;
  }
  // How many of those kept lie from `from` to `to`.
  between(from, to) {
    let n = 0;
    for (let k = Math.max(0, this.count - this.times.length); k < this.count; k++) {
      const t = this.times[k % this.times.length];
      if (t >= from && t <= to) n++;
    }
    return n;
  }
}

const state = {
  phase: "starting",  // starting, running, ended, unavailable
  exitCode: null,
  diagnostics: [],
  downloads: [],
  errors: [],
  bells: 0,
  runs: 0,
  timings: {},
  lists: null,  // the user's own word lists: [{ name, bytes }], or null for the shipped ones
};

// When the page's last frames came, and when it last painted the screen (for the benchmarks:
// bench/web_run.mjs).
const recent = { pageFrames: new Recent(), paints: new Recent() };

window.quillborrow = {
  state,
  recent,
  rowText: (r) => screen?.rowText(r),
  cell: (row, column) => ({
    character: screen.characters[row * screen.columns + column],
    attribute: screen.attributes[row * screen.columns + column],
  }),
  size: () => ({ columns: screen.columns, rows: screen.rows }),
  cursor: () => ({ ...screen.cursor }),
  frames: () => screen.frames,
  paints: () => screen.paints,
  selectedText: () => screen.selectedText(),
  press: (key, code, modifiers) => sendKey(key, code, modifiers),
  stop: () => stopProgram(),
  runAgain: () => run(),
};

let screen = null;
let ring = null;
let worker = null;

// Keys the page leaves to the browser: its own tools, and a copy of selected text.
function forTheBrowser(event) {
  if (event.metaKey) return true;
  if (event.key === "F11" || event.key === "F12") return true;
  if (event.ctrlKey && event.shiftKey && ["I", "J", "C", "i", "j", "c"].includes(event.key)) return true;
  if (event.ctrlKey && !event.altKey && (event.key === "c" || event.key === "C" || event.key === "Insert") &&
      screen.selection) return true;
  return false;
}

const MODIFIERS = { shift: 1, ctrl: 2, alt: 4, meta: 8, altGraph: 16 };

function modifiersOf(event) {
  return (event.shiftKey ? MODIFIERS.shift : 0) | (event.ctrlKey ? MODIFIERS.ctrl : 0) |
    (event.altKey ? MODIFIERS.alt : 0) | (event.metaKey ? MODIFIERS.meta : 0) |
    (event.getModifierState?.("AltGraph") ? MODIFIERS.altGraph : 0);
}

function sendKey(key, code, modifiers) {
  if (state.phase !== "running" || !ring) return false;
  state.timings.lastKey = performance.now();
  state.timings.lastKeyAt = performance.timeOrigin + performance.now();
  return ring.put(key, code || "", modifiers || 0);
}

function listenForKeys() {
  document.addEventListener("keydown", (event) => {
    // Keys typed into the page's own fields are theirs, and so are Enter and the space bar on a
    // button or a link; every other key is the program's, wherever the focus is.
    if (event.target.closest?.("input, select, textarea")) return;
    if ((event.key === "Enter" || event.key === " ") && event.target.closest?.("button, a, summary")) return;
    if (event.isComposing || event.key === "Dead" || forTheBrowser(event)) return;
    if (["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock", "ScrollLock", "OS"].includes(event.key)) return;
    event.preventDefault();
    sendKey(event.key, event.code, modifiersOf(event));
  });
  // The key bar: keys the browser keeps for itself, and Ctrl-Break, which keyboards lack.
  for (const button of document.querySelectorAll("#keybar button[data-key]")) {
    button.addEventListener("mousedown", (event) => event.preventDefault());  // focus stays
    button.addEventListener("click", () => {
      sendKey(button.dataset.key, button.dataset.code, Number(button.dataset.modifiers));
    });
  }
  $("copy").addEventListener("mousedown", (event) => event.preventDefault());
  $("copy").addEventListener("click", () => document.execCommand("copy"));
  document.addEventListener("copy", (event) => {
    const text = screen.selectedText();
    if (!text) return;
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
    state.copied = text;
  });
}

// The bell: a short tone where the page may play sound, and a flash of the screen's frame.
let audio = null;
function ringBell() {
  state.bells++;
  const frame = $("screen-frame");
  frame.classList.remove("bell");
  void frame.offsetWidth;
  frame.classList.add("bell");
  try {
    audio = audio || new AudioContext();
    if (audio.state !== "running") return;
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = "square";
    tone.frequency.value = 880;
    gain.gain.value = 0.05;
    tone.connect(gain).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.12);
  } catch {
    // No sound here: the flash is the bell.
  }
}

function show(text, kind) {
  const line = document.createElement("div");
  line.className = kind;
  line.textContent = text;
  $("messages").appendChild(line);
}

async function addDownload(message) {
  const root = await navigator.storage.getDirectory();
  const file = await (await root.getFileHandle(message.storedAs)).getFile();
  const url = URL.createObjectURL(file);
  const link = document.createElement("a");
  link.href = url;
  link.download = message.name;
  link.dataset.size = String(message.size);
  link.textContent = `${message.name} (${message.size.toLocaleString("en")} bytes)`;
  link.className = "download";
  $("downloads").prepend(link);
  state.downloads.push({ name: message.name, size: message.size, url, storedAs: message.storedAs,
    closedAt: message.closedAt });
}

async function removeStored(names) {
  const root = await navigator.storage.getDirectory();
  for (const name of names || []) await root.removeEntry(name).catch(() => {});
}

const EXIT_WORDS = {
  0: "The program has ended.",
  1: "The program has ended after a failure.",
  130: "The program was stopped with Ctrl-Break.",
  143: "The program was stopped.",
};

function ended(code) {
  state.phase = "ended";
  state.exitCode = code;
  worker?.terminate();
  worker = null;
  document.body.classList.remove("running");
  document.body.classList.add("ended");
  $("status").textContent = `${EXIT_WORDS[code] || `The program has ended (exit code ${code}).`} `;
  $("status").appendChild($("again"));
  $("again").hidden = false;
  $("again").focus();
}

function run() {
  worker?.terminate();
  state.runs++;
  state.phase = "running";
  state.exitCode = null;
  state.timings.start = performance.now();
  delete state.timings.firstFrame;
  delete state.timings.firstPrompt;
  document.body.classList.add("running");
  document.body.classList.remove("ended");
  $("again").hidden = true;
  $("status").textContent = "The program is running.";
  $("messages").textContent = "";
  screen.resize(80, 25);
  const buffer = KeyRing.buffer();
  ring = new KeyRing(buffer);
  worker = new Worker("worker.js");
  worker.onmessage = (e) => receive(e.data);
  worker.onerror = (e) => {
    state.errors.push(String(e.message));
    show(`The program could not run: ${e.message}`, "failure");
    ended(-1);
  };
  const params = new URLSearchParams(location.search);
  const time = params.get("time")?.match(/^(\d\d?):(\d\d):(\d\d)(?:\.(\d\d))?$/);
  worker.postMessage({
    t: "start", ring: buffer, runId: `${session}-${state.runs}`, lists: state.lists,
    fixedTime: time ? [Number(time[1]), Number(time[2]), Number(time[3]), Number(time[4] || 0)] : null,
  });
}

function receive(message) {
  switch (message.t) {
    case "frame":
      screen.apply(message);
      state.timings.firstFrame ??= performance.now();
      if (message.cursorShape !== 0) state.timings.firstPrompt ??= performance.now();
      if (message.bell) ringBell();
      break;
    case "glyphs":
      screen.glyphs = message.points;
      break;
    case "diagnostic":
      state.diagnostics.push(message.text);
      show(message.text, "failure");
      break;
    case "file":
      addDownload(message).catch((error) => state.errors.push(`download: ${error}`));
      break;
    case "exit":
      state.programMemory = message.memory;
      removeStored(message.unused);
      ended(message.code);
      break;
    case "error":
      state.errors.push(message.text);
      show(message.text, "failure");
      removeStored(message.unused);
      ended(-1);
      break;
    case "notice":
      state.errors.push(message.text);
      show(message.text, "failure");
      break;
    case "print":
      console.log(message.text);
      break;
  }
}

function stopProgram() {
  if (state.phase === "running" && ring) ring.requestStop(15);
}

// The user's own lists, used from the next run on.
function listenForLists() {
  $("lists").addEventListener("change", async () => {
    const chosen = [...$("lists").files];
    if (chosen.length === 0) return;
    state.lists = await Promise.all(chosen.map(async (file) => ({
      name: file.name.toLowerCase(), bytes: new Uint8Array(await file.arrayBuffer()),
    })));
    $("lists-used").textContent = `Your lists (${state.lists.map((l) => l.name).join(", ")}) are used from the next run on.`;
    $("shipped").hidden = false;
  });
  $("shipped").addEventListener("click", () => {
    state.lists = null;
    $("lists").value = "";
    $("lists-used").textContent = "The shipped lists are used.";
    $("shipped").hidden = true;
  });
}

// Files of the page's that no open page holds any more (a page closed before, while its files
// waited for their download) are removed.
const session = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;
async function tidyStorage() {
  if (!navigator.locks) return;
  await new Promise((held) => {
    navigator.locks.request(`quillborrow-${session}`, () => {
      held();
      return new Promise(() => {});  // held as long as the page is open
    });
  });
  const live = new Set((await navigator.locks.query()).held.map((lock) => lock.name));
  const root = await navigator.storage.getDirectory();
  for await (const name of root.keys()) {
    const owner = name.match(/^quillborrow-([a-z0-9]+)-/);
    if (owner && !live.has(`quillborrow-${owner[1]}`)) await root.removeEntry(name).catch(() => {});
  }
}

// Without cross-origin isolation there is no SharedArrayBuffer: the page's own service worker
// adds the headers the server did not send, and the page loads once more through it.
async function isolate() {
  if (self.crossOriginIsolated) return true;
  if (!("serviceWorker" in navigator)) return false;
  if (sessionStorage.getItem("quillborrow-isolating")) {
    sessionStorage.removeItem("quillborrow-isolating");
    return false;
  }
  await navigator.serviceWorker.register("coi-sw.js");
  await navigator.serviceWorker.ready;
  sessionStorage.setItem("quillborrow-isolating", "1");
  location.reload();
  return new Promise(() => {});
}

async function main() {
  state.timings.load = performance.now();
  listenForLists();
  if (!(await isolate()) || typeof SharedArrayBuffer === "undefined" || !navigator.storage?.getDirectory) {
    state.phase = "unavailable";
    $("status").textContent = "This browser cannot run the program here: it needs SharedArrayBuffer " +
      "(a cross-origin isolated page) and the Origin Private File System.";
    return;
  }
  sessionStorage.removeItem("quillborrow-isolating");
  const response = await fetch("font/cp437-8x16.bin");
  const font = new Uint8Array(await response.arrayBuffer());
  screen = new Screen($("screen"), font);
  screen.onPaint = () => recent.paints.push(performance.timeOrigin + performance.now());
  screen.reserved = $("below").getBoundingClientRect().height + 40;
  screen.fit();
  window.addEventListener("resize", () => screen.fit());
  listenForKeys();
  // The program paces its frames by the page's: it is told of each (ring.js).
  const frames = (time) => {
    recent.pageFrames.push(performance.timeOrigin + time);
    ring?.frameDrawn();
    requestAnimationFrame(frames);
  };
  requestAnimationFrame(frames);
  $("stop").addEventListener("click", stopProgram);
  $("again").addEventListener("click", run);
  tidyStorage().catch((error) => state.errors.push(`storage: ${error}`));
  run();
}

main().catch((error) => {
  state.errors.push(String(error));
  $("status").textContent = `The page failed: ${error}`;
});
