// The page's own words, in one table so that they can be put into another language: a
// translation is another table of the same keys, with its language's tag. The program's own
// texts (the screen's) are Finnish and English as the program has them, and are not here.
//
// A value is a text, or a function of the numbers and names it says. Keys that end in "Html"
// are markup of the page's own (links, code), put in as it stands.

export const LANGUAGE = "en";

const count = (n) => n.toLocaleString(LANGUAGE);

export const WORDS = {
  loading: "Loading...",
  running: "The program is running.",
  screenLabel: "The program's screen: type here",
  screenTextLabel: "The program's screen as text",
  speechLabel: "What the program says",
  wayOut: "Ctrl-. (Ctrl and the full stop) takes the focus out of the screen to the page's controls; " +
    "Shift-Tab or a click brings it back.",
  keybarLabel: "Keys for the program",
  keysTitle: "Keys:",
  keyTitles: {
    "Ctrl-T": "The function-key labels on or off",
    "Ctrl-N": "To the end of the line",
    "Ctrl-W": "Types character 23",
    "Ctrl-Break": "Stops the typing of an answer",
    "Ctrl-C": "Stops the typing of an answer",
    Esc: "Clears the line",
    Tab: "Blanks to the next multiple of 8",
    Left: "One character left",
    Right: "One character right",
    Home: "To the start of the line",
    End: "To the end of the line",
    Ins: "Insert or overwrite",
    Del: "Deletes under the cursor",
    Enter: "Accepts the line",
  },
  copy: "Copy",
  copyTitle: "Copies the text selected on the screen (also Ctrl-C)",
  paste: "Paste",
  pasteTitle: "Types the clipboard's text (also Ctrl-V and Shift-Insert)",
  pasteRefused: (why) => `The clipboard could not be read: ${why}. Ctrl-V or the browser's own Paste types it.`,
  pasteCut: (n) => `Only the first ${count(n)} characters of the clipboard were typed.`,
  stop: "Stop",
  stopTitle: "Ends the program, with its file closed",
  again: "Run it again",
  exits: {
    0: "The program has ended.",
    1: "The program has ended after a failure.",
    130: "The program was stopped with Ctrl-Break.",
    143: "The program was stopped.",
  },
  exitOther: "The program has ended.",
  exitCode: (code) => `(exit code ${code})`,
  couldNotRun: (why) => `The program could not run: ${why}.`,
  couldNotStart: "The program could not start.",
  pageFailed: (why) => `The page failed: ${why}.`,
  cannotRun: (missing) => `This browser cannot run the program here: it lacks ${missing.join(", and ")}. ` +
    "Nothing has been run.",
  lacks: {
    webAssembly: "WebAssembly",
    workers: "Web Workers",
    sharedMemory: "SharedArrayBuffer (memory that the page and the program share)",
    isolation: "cross-origin isolation (the server sends no such headers, and the page's own " +
      "service worker, which would add them, could not be installed)",
    atomics: "Atomics (waiting on shared memory)",
  },
  notKeptWhole: (name, why) => `${name} could not be kept whole: ${why}`,
  download: (name, size) => `${name} (${count(size)} bytes)`,
  typedAs: (typed) => `typed as “${typed}”`,
  inMemory: (limit) => `This browser gives the page no file storage of its own: the program's files ` +
    `are kept in the page's memory, at most ${count(limit / 1048576)} MiB for a run.`,
  sentencesWritten: (n) => (n === 1 ? "1 sentence written." : `${count(n)} sentences written.`),
  moreSentences: "More sentences follow; how many, when they are done.",
  aboutSummary: "Keys, word lists and files",
  aboutHtml: `<p>Click or tap the screen and type: every key of the PC that the program uses
    works from the keyboard, except those the browser keeps for itself (Ctrl-T, Ctrl-N, Ctrl-W
    and Ctrl-Tab in Chromium), which are on the key bar beside the screen, with Ctrl-Break,
    which keyboards no longer have. On a touch screen the key bar also has the keys a phone's
    keyboard lacks. Ctrl-C stops the typing of an answer as Ctrl-Break does, unless text is
    selected on the screen: then it copies it. Drag over the screen to select text; a double
    click selects a word, a triple click a row. Ctrl-V, Shift-Insert, the browser's Paste and
    the Paste button type the clipboard's text, a line end in it as Enter.</p>
    <p>Ctrl-. (Ctrl and the full stop) takes the focus out of the screen to the page's
    controls; Tab and Shift-Tab then move between them, and a key of the key bar, Shift-Tab from
    its first key or a click on the screen bring the focus back. A screen reader hears the
    screen's rows as text, and what the program says as it says it: the questions, each answer
    as typed, the first sentences and how many were written, failures and the farewell.</p>
    <p>The file the program writes is offered for download as soon as the program closes it,
    under the name the program gave it (a DOS-style name: at most 8 characters before the dot
    and 3 after it, so that "sentences" is written as <code>sentence.s</code>), with the name
    as typed beside it where the two differ; the page keeps it until it is closed.</p>
    <p>The page works offline once it has been opened, and can be installed as an app from
    the browser's menu.</p>`,
  listsIntro: "Word lists of your own:",
  listsHtml: `(the five files <code>kuka.dat</code>, <code>tekee.dat</code>, <code>kohde.dat</code>,
    <code>milloin.dat</code> and <code>missa.dat</code>)`,
  listsShipped: "The shipped lists are used.",
  listsMine: (names) => `Your lists (${names.join(", ")}) are used from the next run on.`,
  listsAgain: "Use the shipped lists again",
  fontHtml: `The screen's font is made from Terminus Font (SIL Open Font License 1.1):
    <a href="font/LICENSE.txt">its copyright and licence</a>.`,
};
