// Typing at the screen: an editable field of the page's own over the screen, which takes the
// focus when the screen is clicked or tapped, so that a touch screen's keyboard comes up. Key
// presses become the program's keys as they are (keydown: its key, code and modifiers); text
// that comes without a key press of its own (a touch keyboard's input events, an input
// method's composition, a dead key's accented letter, a paste) becomes one key a character,
// which the program's side takes through the code page as a terminal's typed character. The
// field never keeps text of its own.
//
// Ctrl-. (a key the program has no use for) moves the focus on to the page's controls, Ctrl-V
// and Shift-Insert are the browser's paste, and the browser keeps its own keys.

export const MODIFIERS = { shift: 1, ctrl: 2, alt: 4, meta: 8, altGraph: 16, text: 32 };

// At most this many characters of one paste are typed.
export const PASTE_LIMIT = 4096;

const LOCKS_AND_MODIFIERS = ["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "NumLock",
  "ScrollLock", "OS", "Hyper", "Super", "Fn", "FnLock", "Symbol", "SymbolLock"];

export function modifiersOf(event) {
  return (event.shiftKey ? MODIFIERS.shift : 0) | (event.ctrlKey ? MODIFIERS.ctrl : 0) |
    (event.altKey ? MODIFIERS.alt : 0) | (event.metaKey ? MODIFIERS.meta : 0) |
    (event.getModifierState?.("AltGraph") ? MODIFIERS.altGraph : 0);
}

// The key that takes the focus out of the screen: Ctrl with the full stop, which is no key of
// the PC's (whatever the layout needs for the full stop).
export function isWayOut(event) {
  return event.ctrlKey && !event.altKey && !event.metaKey && (event.key === "." || event.code === "Period");
}

// The browser's own paste: Ctrl-V (with Shift too) and Shift-Insert.
export function isPaste(event) {
  if (event.altKey || event.metaKey) return false;
  if (event.ctrlKey && (event.key === "v" || event.key === "V")) return true;
  return event.shiftKey && !event.ctrlKey && event.key === "Insert";
}

// The keys a text becomes: a line end (CR LF, CR or LF) is Enter, a tab Tab, every other
// character (whole: a pair of surrogates is one) a key of text.
export function keysOfText(text) {
  const keys = [];
  for (const character of text.replace(/\r\n?/g, "\n")) {
    if (character === "\n") keys.push({ key: "Enter", code: "Enter", modifiers: 0 });
    else if (character === "\t") keys.push({ key: "Tab", code: "Tab", modifiers: 0 });
    else keys.push({ key: character, code: "", modifiers: MODIFIERS.text });
  }
  return keys;
}

export class Typing {
  // `send(key, code, modifiers)` hands a key to the program; `forTheBrowser(event)` tells the
  // keys the page leaves to the browser; `onWayOut()` moves the focus on; `onPasteCut(n)` says
  // that a paste was cut to n characters.
  constructor(field, { send, forTheBrowser, onWayOut, onPasteCut }) {
    this.field = field;
    this.send = send;
    this.forTheBrowser = forTheBrowser;
    this.onWayOut = onWayOut;
    this.onPasteCut = onPasteCut;
    this.composing = false;
    field.value = "";
    field.addEventListener("keydown", (event) => this.keydown(event));
    field.addEventListener("beforeinput", (event) => this.beforeinput(event));
    field.addEventListener("input", (event) => this.input(event));
    field.addEventListener("compositionstart", () => {
      this.composing = true;
    });
    field.addEventListener("compositionend", (event) => {
      this.composing = false;
      this.typeText(event.data || "");
      this.clear();
    });
    field.addEventListener("paste", (event) => {
      event.preventDefault();
      this.paste(event.clipboardData?.getData("text/plain") || "");
    });
    field.addEventListener("drop", (event) => {
      event.preventDefault();
      this.paste(event.dataTransfer?.getData("text/plain") || "");
    });
  }

  focus() {
    this.field.focus({ preventScroll: true });
  }

  hasFocus() {
    return document.activeElement === this.field;
  }

  // Whether a key press is one for the program (or the page's way out), not a modifier on its
  // own, a dead key or a press whose text comes as input.
  takes(event) {
    if (event.isComposing || this.composing || event.keyCode === 229) return false;  // text follows
    if (event.key === "Unidentified" || event.key === "Process" || event.key === "Dead") return false;
    return !LOCKS_AND_MODIFIERS.includes(event.key);
  }

  // A key pressed with the focus on the screen (or brought to it).
  keydown(event) {
    if (!this.takes(event)) return;
    if (isWayOut(event)) {
      event.preventDefault();
      this.onWayOut();
      return;
    }
    if (isPaste(event) || this.forTheBrowser(event)) return;
    event.preventDefault();
    this.send(event.key, event.code, modifiersOf(event));
  }

  beforeinput(event) {
    switch (event.inputType) {
      case "insertCompositionText":
        return;  // the composition's text, taken whole at its end
      case "insertText":
        if (event.isComposing || this.composing) return;
        event.preventDefault();
        this.typeText(event.data || "");
        return;
      case "insertLineBreak":
      case "insertParagraph":
        event.preventDefault();
        this.send("Enter", "Enter", 0);
        return;
      case "deleteContentBackward":
        event.preventDefault();
        this.send("Backspace", "Backspace", 0);
        return;
      case "deleteContentForward":
        event.preventDefault();
        this.send("Delete", "Delete", 0);
        return;
      case "insertFromPaste":
      case "insertFromDrop":
        event.preventDefault();  // the paste and drop events type it
        return;
      default:
        if (event.cancelable) event.preventDefault();
    }
  }

  // Text that got into the field all the same (an input that could not be cancelled) is typed
  // and taken out again.
  input(event) {
    if (this.composing || event.isComposing) return;
    if (event.inputType === "insertText" && event.data) this.typeText(event.data);
    this.clear();
  }

  clear() {
    if (this.field.value !== "") this.field.value = "";
  }

  typeText(text) {
    for (const key of keysOfText(text)) this.send(key.key, key.code, key.modifiers);
  }

  paste(text) {
    const characters = [...text.replace(/\r\n?/g, "\n")];
    if (characters.length > PASTE_LIMIT) {
      this.onPasteCut(PASTE_LIMIT);
      characters.length = PASTE_LIMIT;
    }
    this.typeText(characters.join(""));
  }
}
