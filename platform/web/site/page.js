// The page around the program: it makes the page cross-origin isolated where the server does
// not (sw.js), starts the program in a worker (worker.js), draws its frames (screen.js), hands
// it the keys and text typed at the screen and on the key bar (typing.js), says what the
// program says to a screen reader (speech.js), offers every file it writes for download, and
// offers to run it again each time it has ended. Its own words are in words.js.
//
// window.quillborrow is what the page's tests read (tests/web/).
import { Screen } from "./screen.js";
import { Typing, MODIFIERS } from "./typing.js";
import { Announcer } from "./speech.js";
import { WORDS, LANGUAGE } from "./words.js";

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
  listRefusals: [],  // why the user's last texts could not be made into lists
  lacking: [],  // what the browser lacks, where it cannot run the program
  inMemory: false,  // the program's files kept in the worker's memory
  answers: [],  // the lines typed in this run, as typed
  spoken: [],  // what the live region said, in order (the last few hundred)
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
  scale: () => ({ scale: screen.scale, crisp: screen.crisp }),
  selectedText: () => screen.selectedText(),
  press: (key, code, modifiers) => sendKey(key, code, modifiers),
  stop: () => stopProgram(),
  runAgain: () => run(),
};

let screen = null;
let ring = null;
let worker = null;
let typing = null;
let announcer = null;
const params = new URLSearchParams(location.search);

// Keys the page leaves to the browser: its own tools, and a copy of selected text.
function forTheBrowser(event) {
  if (event.metaKey) return true;
  if (event.key === "F11" || event.key === "F12") return true;
  if (event.ctrlKey && event.shiftKey && ["I", "J", "C", "i", "j", "c"].includes(event.key)) return true;
  if (event.ctrlKey && !event.altKey && (event.key === "c" || event.key === "C" || event.key === "Insert") &&
      screen.selection) return true;
  return false;
}

// Keys wait here while the ring is full (a long paste), and go in as the program takes them.
const waiting = [];
let pumping = 0;
function pump() {
  pumping = 0;
  while (waiting.length > 0 && ring?.put(...waiting[0])) waiting.shift();
  if (waiting.length > 0) pumping = setTimeout(pump, 4);
}

function sendKey(key, code, modifiers) {
  if (state.phase !== "running" || !ring) return false;
  state.timings.lastKey = performance.now();
  state.timings.lastKeyAt = performance.timeOrigin + performance.now();
  if (key === "Enter" && !(modifiers & ~MODIFIERS.shift)) announcer.enter();
  waiting.push([key, code || "", modifiers || 0]);
  if (!pumping) pump();
  return true;
}

// The key bar: the keys the browser keeps for itself and Ctrl-Break, which keyboards lack; on
// a touch screen also the keys a phone's keyboard lacks. A key of it brings the focus back to
// the screen.
const KEYBAR = [
  { label: "Ctrl-T", key: "t", code: "KeyT", modifiers: MODIFIERS.ctrl },
  { label: "Ctrl-N", key: "n", code: "KeyN", modifiers: MODIFIERS.ctrl },
  { label: "Ctrl-W", key: "w", code: "KeyW", modifiers: MODIFIERS.ctrl },
  { label: "Ctrl-Tab", key: "Tab", code: "Tab", modifiers: MODIFIERS.ctrl },
  { label: "Ctrl-Break", key: "Cancel", code: "Pause", modifiers: MODIFIERS.ctrl },
  { label: "Esc", key: "Escape", code: "Escape", touch: true },
  { label: "Tab", key: "Tab", code: "Tab", touch: true },
  { label: "Left", text: "\u2190", key: "ArrowLeft", code: "ArrowLeft", touch: true },
  { label: "Right", text: "\u2192", key: "ArrowRight", code: "ArrowRight", touch: true },
  { label: "Home", key: "Home", code: "Home", touch: true },
  { label: "End", key: "End", code: "End", touch: true },
  { label: "Ins", key: "Insert", code: "Insert", touch: true },
  { label: "Del", key: "Delete", code: "Delete", touch: true },
  { label: "Ctrl-C", key: "c", code: "KeyC", modifiers: MODIFIERS.ctrl, touch: true },
];

function button(text, { id, title, className } = {}) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  if (id) b.id = id;
  if (title) b.title = title;
  if (className) b.className = className;
  // A press of the mouse or a finger leaves the focus (and a touch screen's keyboard) where it is.
  b.addEventListener("mousedown", (event) => event.preventDefault());
  return b;
}

function makeKeybar() {
  const bar = $("keybar");
  bar.setAttribute("aria-label", WORDS.keybarLabel);
  const title = document.createElement("span");
  title.textContent = WORDS.keysTitle;
  bar.append(title);
  for (const k of KEYBAR) {
    const b = button(k.text || k.label, { title: WORDS.keyTitles[k.label], className: k.touch ? "touch-only" : "" });
    b.dataset.key = k.key;
    b.dataset.code = k.code;
    b.dataset.modifiers = String(k.modifiers || 0);
    if (k.text) b.setAttribute("aria-label", k.label);
    b.addEventListener("click", () => {
      sendKey(k.key, k.code, k.modifiers || 0);
      typing.focus();
    });
    bar.append(b);
  }
  const copy = button(WORDS.copy, { id: "copy", title: WORDS.copyTitle });
  copy.addEventListener("click", () => {
    document.execCommand("copy");
    typing.focus();
  });
  const paste = button(WORDS.paste, { id: "paste", title: WORDS.pasteTitle });
  paste.addEventListener("click", () => pasteFromClipboard());
  const stop = button(WORDS.stop, { id: "stop", title: WORDS.stopTitle });
  stop.addEventListener("click", stopProgram);
  bar.append(copy, paste, stop);
}

async function pasteFromClipboard() {
  typing.focus();
  try {
    typing.paste(await navigator.clipboard.readText());
  } catch (error) {
    note(WORDS.pasteRefused(error?.message || String(error)));
  }
}

function listenForKeys() {
  typing = new Typing($("typing"), {
    send: sendKey, forTheBrowser,
    onWayOut: () => $("keybar").querySelector("button:not([hidden])")?.focus(),
    onPasteCut: (n) => note(WORDS.pasteCut(n)),
  });
  // A key pressed with the focus elsewhere is the program's too, and takes the focus back to
  // the screen, unless the page's control has a use for it: Tab moves between the controls,
  // Enter and the space bar press a button or follow a link, the page's other fields take what
  // is typed in them.
  document.addEventListener("keydown", (event) => {
    const target = event.target;
    if (target === typing.field || event.key === "Tab") return;
    if (target.closest?.("input, select, textarea, [contenteditable]")) return;
    if ((event.key === "Enter" || event.key === " ") && target.closest?.("button, a, summary")) return;
    if (event.altKey || event.metaKey || (event.ctrlKey && !/^[a-zA-Z]$/.test(event.key))) return;
    if (!typing.takes(event)) return;  // a modifier on its own, a dead key
    typing.focus();
    typing.keydown(event);
  });
  screen.onPointerDown = () => typing.focus();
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

// A line under the screen: a failure (the program's standard error, or the page's own) or a
// note of the page's.
function show(text, kind, lang) {
  const line = document.createElement("div");
  line.className = kind;
  if (lang) line.lang = lang;
  line.textContent = text;
  $("messages").appendChild(line);
}
const note = (text) => show(text, "note");

// The live region: what the program says, as it says it, in the screen's language (Finnish),
// the page's own or (`lang`) another.
const SPOKEN_KEPT = 40;
function speak(text, ownWords, lang) {
  const said = document.createElement("p");
  said.lang = lang || (ownWords ? LANGUAGE : "fi");
  said.textContent = text;
  const region = $("speech");
  region.append(said);
  while (region.childElementCount > SPOKEN_KEPT) region.firstElementChild.remove();
  state.spoken.push(text);
  if (state.spoken.length > 400) state.spoken.splice(0, state.spoken.length - 400);
}

// The screen's rows as text, for a screen reader's reading of the screen: kept in step with
// the screen a few times a second at most.
const textRows = [];
let textDue = 0;
function showTextRows() {
  textDue = 0;
  const holder = $("screen-rows");
  while (textRows.length < screen.rows) {
    const line = document.createElement("div");
    holder.append(line);
    textRows.push(line);
  }
  while (textRows.length > screen.rows) textRows.pop().remove();
  for (let r = 0; r < screen.rows; r++) {
    const text = screen.rowText(r).trimEnd();
    if (textRows[r].textContent !== text) textRows[r].textContent = text;
  }
}
function textRowsChanged(now) {
  if (now) {
    clearTimeout(textDue);
    showTextRows();
  } else if (!textDue) {
    textDue = setTimeout(showTextRows, 250);
  }
}

function speechFrame(message) {
  const rows = [];
  const attributes = [];
  for (let r = 0; r < screen.rows; r++) {
    rows.push(screen.rowText(r).trimEnd());
    attributes.push(screen.rowAttribute(r));
  }
  announcer.frame({
    rows, attributes, sentences: message.itemLines || 0, sentenceAttribute: message.itemAttribute,
    cursor: { row: screen.cursor.row, column: screen.cursor.column, visible: screen.cursor.shape !== 0 },
  });
}

async function storedFile(name) {
  const root = await navigator.storage.getDirectory();
  return (await root.getFileHandle(name)).getFile();
}

async function addDownload(message, typed) {
  const url = URL.createObjectURL(message.blob || (await storedFile(message.storedAs)));
  const entry = document.createElement("div");
  entry.className = "download";
  const link = document.createElement("a");
  link.href = url;
  link.download = message.name;
  link.dataset.size = String(message.size);
  link.textContent = WORDS.download(message.name, message.size);
  // The program may be waiting for a key: the focus goes back to the screen.
  link.addEventListener("click", () => setTimeout(() => typing.focus(), 0));
  entry.append(link);
  if (typed && typed !== message.name) {
    const as = document.createElement("span");
    as.className = "typed";
    as.textContent = WORDS.typedAs(typed);
    entry.append(" ", as);
  }
  $("downloads").prepend(entry);
  link.scrollIntoView({ block: "nearest" });
  state.downloads.push({ name: message.name, typed, size: message.size, url, storedAs: message.storedAs,
    closedAt: message.closedAt });
}

async function removeStored(names) {
  if (!names?.length) return;
  const root = await navigator.storage.getDirectory();
  for (const name of names) await root.removeEntry(name).catch(() => {});
}

function ended(code, why) {
  if (state.phase === "ended") return;
  state.phase = "ended";
  state.exitCode = code;
  worker?.terminate();
  worker = null;
  waiting.length = 0;
  announcer.end();
  document.body.classList.remove("running");
  document.body.classList.add("ended");
  if (why !== undefined) {
    show(WORDS.couldNotRun(why), "failure");
    $("status").textContent = WORDS.couldNotStart;
  } else {
    $("status").textContent = `${WORDS.exits[code] || WORDS.exitOther} ${WORDS.exitCode(code)}`;
  }
  $("again").hidden = false;
  $("again").focus({ preventScroll: true });
}

// The page's files are named after its session, whose lock it holds as long as it is open:
// other pages tell by it which files are still someone's. The lock is held before the program's
// worker makes any file.
const session = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`;
state.session = session;
const sessionHeld = new Promise((held) => {
  if (!navigator.locks) {
    held();
    return;
  }
  navigator.locks.request(`quillborrow-${session}`, () => {
    held();
    return new Promise(() => {});  // held as long as the page is open
  }).catch(() => held());
});

// The program's worker for a run, started with what it needs. The first one is started as soon
// as the page knows it can run (before its screen is set up: the worker fetches and compiles the
// program meanwhile); what it says before run() takes it waits.
let launched = null;
function launch() {
  const buffer = KeyRing.buffer();
  const started = { worker: new Worker("worker.js"), buffer, said: [] };
  started.worker.onmessage = (e) => started.said.push(() => receive(e.data));
  started.worker.onerror = (e) => {
    e.preventDefault?.();
    started.said.push(() => workerFailed(e));
  };
  const time = params.get("time")?.match(/^(\d\d?):(\d\d):(\d\d)(?:\.(\d\d))?$/);
  const options = {
    t: "start", ring: buffer, runId: `${session}-${state.runs + 1}`, lists: state.lists,
    fixedTime: time ? [Number(time[1]), Number(time[2]), Number(time[3]), Number(time[4] || 0)] : null,
    files: params.get("files"), memoryLimit: Number(params.get("memory-limit")) || undefined,
    language: LANGUAGE,
  };
  sessionHeld.then(() => started.worker.postMessage(options));
  return started;
}

function workerFailed(e) {
  state.errors.push(String(e.message));
  ended(-1, e.message || "the program's worker could not be loaded");
}

function run() {
  worker?.terminate();
  const started = launched || launch();
  launched = null;
  state.runs++;
  state.phase = "running";
  state.exitCode = null;
  state.answers = [];
  state.timings.start = performance.now();
  delete state.timings.firstFrame;
  delete state.timings.firstPrompt;
  document.body.classList.add("running");
  document.body.classList.remove("ended");
  $("again").hidden = true;
  $("status").textContent = WORDS.running;
  $("messages").textContent = "";
  screen.resize(80, 25);
  announcer.reset();
  typing.focus();
  ring = new KeyRing(started.buffer);
  worker = started.worker;
  worker.onmessage = (e) => receive(e.data);
  worker.onerror = (e) => {
    e.preventDefault?.();
    workerFailed(e);
  };
  for (const said of started.said) said();
}

function receive(message) {
  switch (message.t) {
    case "frame":
      screen.apply(message);
      state.timings.firstFrame ??= performance.now();
      if (message.cursorShape !== 0) state.timings.firstPrompt ??= performance.now();
      if (message.bell) ringBell();
      speechFrame(message);
      textRowsChanged(message.last || message.cursorShape !== 0);
      break;
    case "glyphs":
      screen.glyphs = message.points;
      break;
    case "storage":
      if (message.inMemory && !state.inMemory) note(WORDS.inMemory(message.limit));
      state.inMemory = message.inMemory;
      break;
    case "diagnostic":
      // The program's line for standard error, in its own words, which follow the page's.
      state.diagnostics.push(message.text);
      show(message.text, "failure", LANGUAGE);
      speak(message.text, false, LANGUAGE);
      break;
    case "file":
      addDownload(message, state.answers[0]).catch((error) => state.errors.push(`download: ${error}`));
      break;
    case "exit":
      state.programMemory = message.memory;
      removeStored(message.unused).catch(() => {});
      ended(message.code);
      break;
    case "error":
      state.errors.push(message.text);
      removeStored(message.unused).catch(() => {});
      ended(-1, message.text);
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

// The user's own lists, used from the next run on: lists as the program reads them (.dat) as
// they are, or UTF-8 texts, one entry a line (.txt), made into lists by the program itself, as
// its --make-lists makes them, in a run of its own; what it refuses is said by file, line and
// column, and the lists in use stay as they were.
function listenForLists() {
  $("lists").addEventListener("change", async () => {
    const chosen = [...$("lists").files];
    if (chosen.length === 0) return;
    let lists = await Promise.all(chosen.map(async (file) => ({
      name: file.name.toLowerCase(), bytes: new Uint8Array(await file.arrayBuffer()),
    })));
    const refusals = $("lists-refused");
    refusals.textContent = "";
    refusals.hidden = true;
    if (lists.some((list) => list.name.endsWith(".txt"))) {
      $("lists-used").textContent = WORDS.listsMaking;
      const made = await makeLists(lists);
      if (made.code !== 0) {
        state.listRefusals = made.lines;
        refusals.textContent = made.lines.join("\n");
        refusals.hidden = false;
        $("lists-used").textContent = `${WORDS.listsRefused} ${state.lists ? WORDS.listsMine(state.lists.map((l) => l.name)) : WORDS.listsShipped}`;
        return;
      }
      lists = made.lists;
    }
    state.listRefusals = [];
    state.lists = lists;
    $("lists-used").textContent = WORDS.listsMine(state.lists.map((l) => l.name));
    $("shipped").hidden = false;
  });
  $("shipped").addEventListener("click", () => {
    state.lists = null;
    $("lists").value = "";
    $("lists-used").textContent = WORDS.listsShipped;
    $("lists-refused").hidden = true;
    $("shipped").hidden = true;
  });
}

// The program run as `quillborrow --make-lists kamat` on the texts (its files kept in memory):
// { code, lists: the five lists made, lines: what it said on standard error }.
function makeLists(texts) {
  return new Promise((resolve) => {
    const maker = new Worker("worker.js");
    const lists = [];
    const lines = [];
    let over = false;
    const done = (code) => {
      if (over) return;
      over = true;
      maker.terminate();
      resolve({ code, lists, lines });
    };
    maker.onerror = (e) => {
      e.preventDefault?.();
      lines.push(String(e.message));
      done(-1);
    };
    const reading = [];  // each list's bytes, read from its file
    maker.onmessage = ({ data }) => {
      if (data.t === "diagnostic") {
        lines.push(data.text);
      } else if (data.t === "error") {
        lines.push(data.text);
        done(-1);
      } else if (data.t === "file") {
        const name = data.name.split("/").pop().toLowerCase();
        reading.push(data.blob.arrayBuffer().then((bytes) => lists.push({ name, bytes: new Uint8Array(bytes) })));
      } else if (data.t === "exit") {
        Promise.all(reading).then(() => done(data.code), (error) => {
          lines.push(String(error));
          done(-1);
        });
      }
    };
    maker.postMessage({
      t: "start", ring: KeyRing.buffer(), runId: `${session}-lists`, lists: texts,
      arguments: ["--make-lists", "kamat"], files: "memory", pageFiles: 5, language: LANGUAGE,
    });
  });
}

// Files of the page's that no open page holds any more (a page closed before, while its files
// waited for their download) are removed.
async function tidyStorage() {
  if (!navigator.locks || !navigator.storage?.getDirectory) return;
  await sessionHeld;
  const live = new Set((await navigator.locks.query()).held.map((lock) => lock.name));
  const root = await navigator.storage.getDirectory();
  const runs = new Map();  // the files of each run whose page is gone
  for await (const name of root.keys()) {
    const owner = name.match(/^quillborrow-([a-z0-9]+)-/);
    if (!owner || live.has(`quillborrow-${owner[1]}`)) continue;
    const run = name.match(/^quillborrow-([a-z0-9]+-\d+)-\d+$/)?.[1] || "";
    if (!runs.has(run)) runs.set(run, []);
    runs.get(run).push(name);
  }
  // A run's program may still be going away with its page, its files open: they are removed
  // once its worker has gone (it holds the run's lock until then). Chromium lets a worker's
  // locks go a moment before its files, and nothing tells when they are free: a file still
  // open is looked at again a little later, for a few seconds.
  await Promise.all([...runs].map(([run, names]) => navigator.locks.request(`quillborrow-files-${run}`, async () => {
    for (const name of names) {
      for (let look = 0; ; look++) {
        try {
          await root.removeEntry(name);
          break;
        } catch (error) {
          if (error?.name !== "NoModificationAllowedError" || look === 50) break;
          await new Promise((later) => setTimeout(later, 100));
        }
      }
    }
  })));
}

// The page's service worker: it keeps the page's files for offline use and, where the server
// sends no cross-origin isolation headers, adds them, so that the page may share memory with
// the program's worker (SharedArrayBuffer); the page then loads once more through it.
async function isolate() {
  if (!("serviceWorker" in navigator)) return self.crossOriginIsolated;
  const registered = navigator.serviceWorker.register("sw.js").catch((error) => {
    state.errors.push(`service worker: ${error}`);
    return null;
  });
  if (self.crossOriginIsolated) {
    if (!navigator.serviceWorker.controller) await takenOver(await registered);
    return true;
  }
  if (sessionStorage.getItem("quillborrow-isolating")) {
    sessionStorage.removeItem("quillborrow-isolating");
    return false;
  }
  if (!(await registered)) return false;
  await navigator.serviceWorker.ready;
  sessionStorage.setItem("quillborrow-isolating", "1");
  location.reload();
  return new Promise(() => {});
}

// Where the page's service worker is being installed for the first time, it takes the page
// over (sw.js) once it is active: that waits for every worker of the page, which the program's
// worker, waiting for a key, may never get round to, so the program starts after it. Nothing is
// waited for where the service worker could not be installed, is installed already, or fails.
async function takenOver(registration) {
  if (!registration || navigator.serviceWorker.controller) return;
  const coming = registration.installing || registration.waiting ||
    (registration.active?.state === "activating" ? registration.active : null);
  if (!coming) return;
  await new Promise((done) => {
    navigator.serviceWorker.addEventListener("controllerchange", done, { once: true });
    coming.addEventListener("statechange", () => {
      // (A version that activates without taking the page over: a new one, over an old one.)
      if (coming.state === "redundant" || (coming.state === "activated" && !navigator.serviceWorker.controller)) {
        setTimeout(done, 0);
      }
    });
  });
}

// What this browser lacks of what the program needs, by the names of WORDS.lacks.
function lacking(isolated) {
  const missing = [];
  if (typeof WebAssembly !== "object") missing.push("webAssembly");
  if (typeof Worker !== "function") missing.push("workers");
  if (!isolated) missing.push("isolation");
  else if (typeof SharedArrayBuffer !== "function") missing.push("sharedMemory");
  if (typeof Atomics !== "object") missing.push("atomics");
  return missing;
}

// The room the screen has: the window's width, and its height less what must be in view with
// the screen (the line above it, the key bar, the status line and a download link).
function fit() {
  const frame = $("screen-frame");
  const style = getComputedStyle(frame);
  const edge = (side) => parseFloat(style[`padding${side}`]) + parseFloat(style[`border${side}Width`]);
  const main = getComputedStyle(document.querySelector("main"));
  const width = document.documentElement.clientWidth - parseFloat(main.paddingLeft) - parseFloat(main.paddingRight) -
    edge("Left") - edge("Right");
  const around = $("way-out").offsetHeight + $("near").offsetHeight + parseFloat(main.paddingTop) +
    parseFloat(main.paddingBottom) + edge("Top") + edge("Bottom") + 8;
  screen.fit(width, window.innerHeight - around);
}

function fillWords() {
  document.querySelectorAll("[data-words]").forEach((element) => {
    const key = element.dataset.words;
    if (key.endsWith("Html")) element.innerHTML = WORDS[key];
    else element.textContent = WORDS[key];
  });
  $("typing").setAttribute("aria-label", WORDS.screenLabel);
  $("screen-text").setAttribute("aria-label", WORDS.screenTextLabel);
  $("speech").setAttribute("aria-label", WORDS.speechLabel);
}

async function main() {
  state.timings.load = performance.now();
  // The screen's font is fetched while the page sets up the rest.
  const fontLoaded = fetch("font/cp437-8x16.bin").then((response) => response.arrayBuffer());
  fontLoaded.catch(() => {});  // (what fails is said where it is awaited)
  fillWords();
  if (navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches) document.body.classList.add("touch");
  listenForLists();
  const missing = lacking(await isolate());
  if (missing.length > 0) {
    state.phase = "unavailable";
    state.lacking = missing;
    $("status").textContent = WORDS.cannotRun(missing.map((m) => WORDS.lacks[m]));
    document.body.classList.add("unavailable");
    return;
  }
  sessionStorage.removeItem("quillborrow-isolating");
  launched = launch();
  const font = new Uint8Array(await fontLoaded);
  screen = new Screen($("screen"), font, { frame: $("screen-frame"), pointer: $("typing") });
  screen.onPaint = () => recent.paints.push(performance.timeOrigin + performance.now());
  makeKeybar();
  fit();
  window.addEventListener("resize", fit);
  announcer = new Announcer({
    say: speak, words: WORDS,
    onAnswer: (typed) => state.answers.push(typed),
  });
  listenForKeys();
  // The program paces its frames by the page's: it is told of each (ring.js).
  const frames = (time) => {
    recent.pageFrames.push(performance.timeOrigin + time);
    ring?.frameDrawn();
    requestAnimationFrame(frames);
  };
  requestAnimationFrame(frames);
  $("again").textContent = WORDS.again;
  $("again").addEventListener("click", run);
  tidyStorage().catch((error) => state.errors.push(`storage: ${error}`));
  run();
}

main().catch((error) => {
  launched?.worker.terminate();
  state.errors.push(String(error));
  $("status").textContent = WORDS.pageFailed(error?.message || String(error));
});
