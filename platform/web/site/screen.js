// The PC text screen in the page: the cells the program's frames set, drawn into a canvas with
// the 8 x 16 code page 437 font in the 16 PC colours, as large as the room for it allows (by
// whole device pixels, so that every pixel of the font stays crisp, where that fits, and scaled
// smoothly below that); the cursor and blinking text blink as on a VGA; the text can be
// selected with the mouse and copied.

export const CELL_WIDTH = 8;
export const CELL_HEIGHT = 16;

// The 16 colours of the PC's text modes.
export const PALETTE = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
  [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xff], [0x55, 0xff, 0x55], [0x55, 0xff, 0xff],
  [0xff, 0x55, 0x55], [0xff, 0x55, 0xff], [0xff, 0xff, 0x55], [0xff, 0xff, 0xff],
];
// As 32-bit pixels of an ImageData (little-endian RGBA).
const PIXELS = PALETTE.map(([r, g, b]) => ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0);

// The VGA blinks the cursor every 8 frames of its 70 a second and blinking text every 16.
const CURSOR_BLINK_MS = 114;
const TEXT_BLINK_MS = 229;
// The cursor's rows within the cell: an underline, or the lower half in insert mode.
const CURSOR_ROWS = { 1: [14, 16], 2: [8, 16] };

// The largest size the program's screen takes, which the page makes room for: the farewell's
// smaller screen keeps the cells' size and the screen's top.
export const FULL_COLUMNS = 80;
export const FULL_ROWS = 50;

// Whole device pixels per font pixel are kept where they lose little of the room (at most a
// quarter of the size that fits).
const WHOLE_PIXELS_KEPT = 0.75;

// The scale of the screen for a room of `roomWidth` x `roomHeight` CSS pixels at `ratio` device
// pixels a CSS pixel: CSS pixels per font pixel, and whether the font's pixels stay whole device
// pixels (drawn crisp) or are scaled smoothly (below one device pixel a font pixel, or where the
// whole pixels would leave too much of the room unused).
export function fitScale(roomWidth, roomHeight, ratio) {
  const fits = Math.max(0, Math.min(roomWidth / (FULL_COLUMNS * CELL_WIDTH),
    roomHeight / (FULL_ROWS * CELL_HEIGHT))) * ratio;
  const whole = Math.floor(fits);
  if (whole >= 1 && whole >= WHOLE_PIXELS_KEPT * fits) return { scale: whole / ratio, crisp: true };
  return { scale: fits / ratio, crisp: false };
}

export class Screen {
  // `frame` holds the canvas and is as large as the full screen; `pointer` takes the mouse's
  // selection (the field laid over the canvas).
  constructor(canvas, font, { frame = canvas.parentElement, pointer = canvas } = {}) {
    this.canvas = canvas;
    this.frameElement = frame;
    this.pointer = pointer;
    this.scale = 1;
    this.crisp = true;
    this.font = font;
    this.context = canvas.getContext("2d", { alpha: false });
    this.glyphs = null;  // the Unicode glyph of each byte, for copying text
    this.resize(80, 25);
    this.cursor = { row: 0, column: 0, shape: 0 };
    this.selection = null;  // { from, to } cell indexes, in reading order
    this.paints = 0;
    this.frames = 0;
    this.blinkPhase = -1;
    const loop = (time) => {
      this.draw(time);
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
    this.listenForSelection();
  }

  resize(columns, rows) {
    this.columns = columns;
    this.rows = rows;
    this.characters = new Uint8Array(columns * rows).fill(0x20);
    this.attributes = new Uint8Array(columns * rows).fill(0x07);
    this.dirty = new Uint8Array(rows).fill(1);
    this.canvas.width = columns * CELL_WIDTH;
    this.canvas.height = rows * CELL_HEIGHT;
    this.image = this.context.createImageData(this.canvas.width, this.canvas.height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.selection = null;
    this.size();
  }

  // Fits the screen to a room of CSS pixels (fitScale).
  fit(roomWidth, roomHeight) {
    const { scale, crisp } = fitScale(roomWidth, roomHeight, window.devicePixelRatio || 1);
    this.scale = scale;
    this.crisp = crisp;
    this.size();
  }

  size() {
    const px = (n) => `${n * this.scale}px`;
    this.canvas.style.width = px(this.canvas.width);
    this.canvas.style.height = px(this.canvas.height);
    this.canvas.classList.toggle("smooth", !this.crisp);
    if (this.frameElement) {
      this.frameElement.style.width = px(FULL_COLUMNS * CELL_WIDTH);
      this.frameElement.style.height = px(FULL_ROWS * CELL_HEIGHT);
    }
  }

  // A frame from the program (page_display.cpp): its changed rows and the cursor.
  apply(frame) {
    if (frame.columns !== this.columns || frame.rows !== this.rows) this.resize(frame.columns, frame.rows);
    const width = frame.columns * 2;
    frame.changed.forEach((row, k) => {
      const cells = frame.cells.subarray(k * width, (k + 1) * width);
      for (let c = 0; c < frame.columns; c++) {
        this.characters[row * frame.columns + c] = cells[2 * c];
        this.attributes[row * frame.columns + c] = cells[2 * c + 1];
      }
      this.dirty[row] = 1;
    });
    this.dirty[this.cursor.row] = 1;
    this.cursor = { row: frame.cursorRow, column: frame.cursorColumn, shape: frame.cursorShape };
    this.dirty[this.cursor.row] = 1;
    this.frames++;
  }

  draw(time) {
    const cursorOn = Math.floor(time / CURSOR_BLINK_MS) % 2 === 0;
    const textOn = Math.floor(time / TEXT_BLINK_MS) % 2 === 0;
    const phase = (cursorOn ? 1 : 0) | (textOn ? 2 : 0);
    if (phase !== this.blinkPhase) {
      this.blinkPhase = phase;
      this.dirty[this.cursor.row] = 1;
      for (let i = 0; i < this.attributes.length; i++) {
        if (this.attributes[i] & 0x80) this.dirty[(i / this.columns) | 0] = 1;
      }
    }
    let top = this.rows;
    let bottom = -1;
    for (let r = 0; r < this.rows; r++) {
      if (!this.dirty[r]) continue;
      this.dirty[r] = 0;
      this.drawRow(r, cursorOn, textOn);
      top = Math.min(top, r);
      bottom = r;
    }
    if (bottom < 0) return;
    this.context.putImageData(this.image, 0, 0, 0, top * CELL_HEIGHT, this.canvas.width,
      (bottom - top + 1) * CELL_HEIGHT);
    this.paints++;
    this.onPaint?.();
  }

  drawRow(r, cursorOn, textOn) {
    const W = this.canvas.width;
    const { from, to } = this.selection || { from: -1, to: -2 };
    for (let c = 0; c < this.columns; c++) {
      const i = r * this.columns + c;
      const attribute = this.attributes[i];
      let fg = PIXELS[attribute & 15];
      let bg = PIXELS[(attribute >> 4) & 7];
      if ((attribute & 0x80) && !textOn) fg = bg;
      if (i >= from && i <= to) [fg, bg] = [bg, fg];
      const glyph = this.characters[i] * CELL_HEIGHT;
      let at = r * CELL_HEIGHT * W + c * CELL_WIDTH;
      for (let y = 0; y < CELL_HEIGHT; y++, at += W) {
        const bits = this.font[glyph + y];
        for (let x = 0; x < CELL_WIDTH; x++) this.pixels[at + x] = bits & (0x80 >> x) ? fg : bg;
      }
    }
    const { row, column, shape } = this.cursor;
    if (row === r && cursorOn && CURSOR_ROWS[shape]) {
      const [first, last] = CURSOR_ROWS[shape];
      const fg = PIXELS[this.attributes[r * this.columns + column] & 15];
      for (let y = first; y < last; y++) {
        this.pixels.fill(fg, (r * CELL_HEIGHT + y) * W + column * CELL_WIDTH,
          (r * CELL_HEIGHT + y) * W + (column + 1) * CELL_WIDTH);
      }
    }
  }

  // The attribute of the first character of row r that is not blank (of its first cell where
  // all are).
  rowAttribute(r) {
    const start = r * this.columns;
    for (let i = start; i < start + this.columns; i++) {
      const c = this.characters[i];
      if (c !== 0x20 && c !== 0 && c !== 0xff) return this.attributes[i];
    }
    return this.attributes[start];
  }

  // The text of a row as the screen shows it (its glyphs).
  rowText(r) {
    if (!(r >= 0 && r < this.rows)) return "";
    let text = "";
    for (let c = 0; c < this.columns; c++) text += this.glyph(this.characters[r * this.columns + c]);
    return text;
  }

  glyph(byte) {
    return this.glyphs ? String.fromCodePoint(this.glyphs[byte]) : String.fromCharCode(byte);
  }

  // Selecting with the mouse: a drag selects the cells between, in reading order; a double
  // click a word, a triple click a row.
  listenForSelection() {
    const cellAt = (event) => {
      const box = this.canvas.getBoundingClientRect();
      const column = Math.min(this.columns - 1, Math.max(0, Math.floor(((event.clientX - box.left) / box.width) * this.columns)));
      const row = Math.min(this.rows - 1, Math.max(0, Math.floor(((event.clientY - box.top) / box.height) * this.rows)));
      return row * this.columns + column;
    };
    let anchor = -1;
    this.pointer.addEventListener("mousedown", (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      this.onPointerDown?.();
      const at = cellAt(event);
      if (event.detail === 2) this.select(...this.wordAround(at));
      else if (event.detail >= 3) {
        const start = at - (at % this.columns);
        this.select(start, start + this.columns - 1);
      } else {
        anchor = at;
        this.select(-1, -2);
      }
    });
    window.addEventListener("mousemove", (event) => {
      if (anchor < 0 || !(event.buttons & 1)) return;
      const at = cellAt(event);
      this.select(Math.min(anchor, at), Math.max(anchor, at));
    });
    window.addEventListener("mouseup", () => {
      anchor = -1;
    });
  }

  wordAround(at) {
    const blank = (i) => this.characters[i] === 0x20 || this.characters[i] === 0 || this.characters[i] === 0xff;
    const rowStart = at - (at % this.columns);
    let from = at;
    let to = at;
    while (from > rowStart && !blank(from - 1)) from--;
    while (to < rowStart + this.columns - 1 && !blank(to + 1)) to++;
    return [from, to];
  }

  select(from, to) {
    const old = this.selection;
    this.selection = from <= to ? { from, to } : null;
    for (const s of [old, this.selection]) {
      if (!s) continue;
      for (let r = Math.floor(s.from / this.columns); r <= Math.floor(s.to / this.columns); r++) this.dirty[r] = 1;
    }
  }

  // The selected text: each row's part without its trailing blanks, rows joined by line ends.
  selectedText() {
    if (!this.selection) return "";
    const { from, to } = this.selection;
    const lines = [];
    for (let r = Math.floor(from / this.columns); r <= Math.floor(to / this.columns); r++) {
      const first = Math.max(from, r * this.columns);
      const last = Math.min(to, r * this.columns + this.columns - 1);
      let line = "";
      for (let i = first; i <= last; i++) line += this.glyph(this.characters[i]);
      lines.push(line.replace(/[ \u00a0]+$/, ""));
    }
    return lines.join("\n");
  }
}
