// What a screen reader hears of the program: what it says as it says it. From each frame the
// page shows (its rows as text, the cursor, how many sentences the program has printed) the
// announcer makes the utterances for a polite live region: the rows that appear (the loading,
// an answer's echo, "Redo from start", a failure message, the farewell), each question when its
// cursor comes up, the line as typed when Enter is pressed, the first sentences of a run and,
// once they are done, how many were written; a stream of millions never floods the reader.
//
// The Announcer is pure: frames in, utterances out (say(text, ownWords)); the page puts them in
// the live region (the screen's own text in its language, the page's in the page's).

// Rows of sentences said as they come before the rest is only counted.
export const SENTENCE_ROWS_SAID = 4;

// Which rows of `now` are new against `before`: the screen may have scrolled by any number of
// rows between the two, so the scroll that leaves the most rows of text where they were is
// taken (none where that is as good), and the rows that differ from where they came from are
// new. Blank rows are never new.
export function newRows(before, now) {
  const rows = now.length;
  let best = 0;
  let bestKept = -1;
  for (let shift = 0; shift < rows; shift++) {
    let kept = 0;
    for (let r = 0; r + shift < rows; r++) {
      if (now[r] !== "" && now[r] === before[r + shift]) kept++;
    }
    if (kept > bestKept) {
      best = shift;
      bestKept = kept;
    }
  }
  const fresh = [];
  for (let r = 0; r < rows; r++) {
    if (now[r] !== "" && now[r] !== before[r + best]) fresh.push(r);
  }
  return { shift: best, rows: fresh };
}

export class Announcer {
  // `say(text, ownWords)`: an utterance, of the screen's text or (ownWords) of the page's;
  // `words.sentencesWritten(n)`: the page's words for the count; `onAnswer(text)`: each line as
  // typed, when it is taken.
  constructor({ say, words, onAnswer = () => {} }) {
    this.say = say;
    this.words = words;
    this.onAnswer = onAnswer;
    this.reset();
  }

  // A new run: nothing shown yet.
  reset() {
    this.rows = [];
    this.sentences = 0;
    this.prompt = null;  // { row, column } of the question whose answer is being typed
    this.enters = 0;  // Enter pressed, not yet taken by a question (the keys may run ahead)
    this.stream = null;  // { from, said } while sentences come
  }

  // Enter was pressed: when the program takes the line, it is said as typed.
  enter() {
    this.enters++;
  }

  // A frame as the page shows it: `rows` the text of each row (without trailing blanks),
  // `attributes` the attribute of each row's first character that is not blank, `cursor`
  // { row, column, visible }, `sentences` how many the program has printed, `sentenceAttribute`
  // the attribute they are printed in.
  frame({ rows, attributes, cursor, sentences, sentenceAttribute }) {
    if (rows.length !== this.rows.length) this.rows = new Array(rows.length).fill("");
    const { shift, rows: fresh } = newRows(this.rows, rows);
    const printed = sentences - this.sentences;
    this.sentences = sentences;
    if (printed === 0) this.endStream();
    else this.stream ??= { from: sentences - printed, said: 0, seen: false };

    // The answer being typed: taken when the program goes on, showing the cursor on another
    // row or printing on another (the cursor hides now and then while it types).
    if (this.prompt) {
      const row = this.prompt.row - shift;
      const elsewhere = fresh.some((r) => r !== row) || (cursor.visible && cursor.row !== row);
      if (row < 0 || elsewhere) {
        if (this.enters > 0) {
          this.enters--;
          // The row as typed, where it still is; else as the frame before showed it.
          const here = row >= 0 && rows[row].startsWith(this.prompt.question);
          const line = here ? rows[row] : this.rows[this.prompt.row];
          const typed = (line || "").slice(this.prompt.column).trimEnd();
          this.onAnswer(typed);
          if (typed) this.say(typed, false);
        }
        this.prompt = null;
      } else {
        this.prompt.row = row;
      }
    }

    for (const r of fresh) {
      if (this.prompt?.row === r) continue;  // the typing of the answer
      if (cursor.visible && r === cursor.row && !this.prompt) continue;  // a question: below
      const text = rows[r].trim();
      if (this.stream && attributes[r] === sentenceAttribute) {
        this.stream.seen = true;
        if (this.stream.said++ < SENTENCE_ROWS_SAID) this.say(text, false);
        continue;
      }
      // A row after the sentences: they are done.
      if (this.stream?.seen) this.endStream();
      this.say(text, false);
    }

    if (cursor.visible && !this.prompt) {
      const question = rows[cursor.row].slice(0, cursor.column);
      this.prompt = { row: cursor.row, column: cursor.column, question };
      if (question.trim()) this.say(question.trim(), false);
    }
    this.rows = rows.slice();
  }

  // The program has ended.
  end() {
    this.endStream();
  }

  endStream() {
    if (!this.stream) return;
    const written = this.sentences - this.stream.from;
    this.stream = null;
    this.say(this.words.sentencesWritten(written), true);
  }
}
