// The page's own words, in one table a language (English and Finnish), chosen by the browser's
// languages: a translation is another table of the same keys, with its language's tag. The program's own
// texts (the screen's) are Finnish and English as the program has them, and are not here.
//
// A value is a text, or a function of the numbers and names it says. Keys that end in "Html"
// are markup of the page's own (links, code), put in as it stands.

// The numbers of a language's texts, with its own separators.
const counter = (language) => (n) => n.toLocaleString(language);

const ENGLISH = ((count) => ({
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
    <code>milloin.dat</code> and <code>missa.dat</code>, or five texts in UTF-8, one entry a line,
    <code>kuka.txt</code> to <code>missa.txt</code>, which the program makes into lists)`,
  listsMaking: "Making your lists...",
  listsRefused: "Your texts could not be made into lists (why: below).",
  listsShipped: "The shipped lists are used.",
  listsMine: (names) => `Your lists (${names.join(", ")}) are used from the next run on.`,
  listsAgain: "Use the shipped lists again",
  fontHtml: `The screen's font is made from Terminus Font (SIL Open Font License 1.1):
    <a href="font/LICENSE.txt">its copyright and licence</a>.`,
}))(counter("en"));

const FINNISH = ((count) => ({
  loading: "Ladataan...",
  running: "Ohjelma on käynnissä.",
  screenLabel: "Ohjelman näyttö: kirjoita tähän",
  screenTextLabel: "Ohjelman näyttö tekstinä",
  speechLabel: "Mitä ohjelma sanoo",
  wayOut: "Ctrl-. (Ctrl ja piste) vie kohdistuksen näytöstä sivun painikkeisiin; " +
    "Shift-Tab tai napsautus tuo sen takaisin.",
  keybarLabel: "Näppäimet ohjelmalle",
  keysTitle: "Näppäimet:",
  keyTitles: {
    "Ctrl-T": "Funktionäppäinten selitteet näkyviin tai pois",
    "Ctrl-N": "Rivin loppuun",
    "Ctrl-W": "Kirjoittaa merkin 23",
    "Ctrl-Break": "Pysäyttää vastauksen kirjoittamisen",
    "Ctrl-C": "Pysäyttää vastauksen kirjoittamisen",
    Esc: "Tyhjentää rivin",
    Tab: "Välilyöntejä seuraavaan 8:n monikertaan",
    Left: "Merkki vasemmalle",
    Right: "Merkki oikealle",
    Home: "Rivin alkuun",
    End: "Rivin loppuun",
    Ins: "Lisäys- tai korvaustila",
    Del: "Poistaa kohdistimen kohdalta",
    Enter: "Hyväksyy rivin",
  },
  copy: "Kopioi",
  copyTitle: "Kopioi näytöltä valitun tekstin (myös Ctrl-C)",
  paste: "Liitä",
  pasteTitle: "Kirjoittaa leikepöydän tekstin (myös Ctrl-V ja Shift-Insert)",
  pasteRefused: (why) => `Leikepöytää ei voitu lukea: ${why}. Ctrl-V tai selaimen oma Liitä kirjoittaa sen.`,
  pasteCut: (n) => `Leikepöydältä kirjoitettiin vain ${count(n)} ensimmäistä merkkiä.`,
  stop: "Pysäytä",
  stopTitle: "Lopettaa ohjelman ja sulkee sen tiedoston",
  again: "Aja uudelleen",
  exits: {
    0: "Ohjelma on päättynyt.",
    1: "Ohjelma päättyi virheeseen.",
    130: "Ohjelma pysäytettiin Ctrl-Breakillä.",
    143: "Ohjelma pysäytettiin.",
  },
  exitOther: "Ohjelma on päättynyt.",
  exitCode: (code) => `(paluuarvo ${code})`,
  couldNotRun: (why) => `Ohjelmaa ei voitu ajaa: ${why}.`,
  couldNotStart: "Ohjelma ei käynnistynyt.",
  pageFailed: (why) => `Sivu epäonnistui: ${why}.`,
  cannotRun: (missing) => `Tämä selain ei voi ajaa ohjelmaa täällä: siltä puuttuu ${missing.join(" eikä ")}. ` +
    "Mitään ei ole ajettu.",
  lacks: {
    webAssembly: "WebAssembly",
    workers: "Web Workers",
    sharedMemory: "SharedArrayBuffer (muisti, jonka sivu ja ohjelma jakavat)",
    isolation: "cross-origin-eristys (palvelin ei lähetä sen otsakkeita, eikä sivun omaa " +
      "service workeria, joka lisäisi ne, voitu asentaa)",
    atomics: "Atomics (jaetun muistin odotus)",
  },
  notKeptWhole: (name, why) => `Tiedostoa ${name} ei voitu säilyttää kokonaan: ${why}`,
  download: (name, size) => `${name} (${count(size)} tavua)`,
  typedAs: (typed) => `kirjoitettuna “${typed}”`,
  inMemory: (limit) => `Tämä selain ei anna sivulle omaa tiedostotilaa: ohjelman tiedostot ` +
    `säilytetään sivun muistissa, enintään ${count(limit / 1048576)} MiB ajoa kohden.`,
  sentencesWritten: (n) => (n === 1 ? "1 lause kirjoitettu." : `${count(n)} lausetta kirjoitettu.`),
  moreSentences: "Lisää lauseita tulee; montako, kun ne ovat valmiit.",
  aboutSummary: "Näppäimet, sanalistat ja tiedostot",
  aboutHtml: `<p>Napsauta tai napauta näyttöä ja kirjoita: jokainen PC:n näppäin, jota ohjelma
    käyttää, toimii näppäimistöltä, paitsi ne, jotka selain pitää itsellään (Chromiumissa
    Ctrl-T, Ctrl-N, Ctrl-W ja Ctrl-Tab); ne ovat näytön vieressä näppäinrivillä, samoin kuin
    Ctrl-Break, jota näppäimistöissä ei enää ole. Kosketusnäytöllä näppäinrivillä ovat myös ne
    näppäimet, jotka puhelimen näppäimistöltä puuttuvat. Ctrl-C pysäyttää vastauksen
    kirjoittamisen kuten Ctrl-Break, ellei näytöltä ole valittu tekstiä: silloin se kopioi sen.
    Vedä näytön yli valitaksesi tekstiä; kaksoisnapsautus valitsee sanan, kolmoisnapsautus
    rivin. Ctrl-V, Shift-Insert, selaimen Liitä ja Liitä-painike kirjoittavat leikepöydän
    tekstin, sen rivinvaihdon Enterinä.</p>
    <p>Ctrl-. (Ctrl ja piste) vie kohdistuksen näytöstä sivun painikkeisiin; Tab ja Shift-Tab
    liikkuvat niiden välillä, ja näppäinrivin näppäin, Shift-Tab sen ensimmäisestä näppäimestä
    tai napsautus näytölle tuo kohdistuksen takaisin. Ruudunlukija kuulee näytön rivit tekstinä
    ja sen, mitä ohjelma sanoo, kun se sanoo sen: kysymykset, jokaisen vastauksen
    kirjoitettuna, ensimmäiset lauseet ja montako kirjoitettiin, virheet ja loppuruudun.</p>
    <p>Ohjelman kirjoittama tiedosto tarjotaan ladattavaksi heti, kun ohjelma sulkee sen,
    nimellä, jonka ohjelma sille antoi (DOS-tyylinen nimi: pisteen edellä enintään 8 merkkiä ja
    sen jälkeen 3, joten "sentences" kirjoitetaan nimellä <code>sentence.s</code>), ja
    kirjoitettu nimi vieressä, jos ne eroavat; sivu pitää sen tallessa, kunnes se suljetaan.</p>
    <p>Sivu toimii ilman verkkoa, kun se on kerran avattu, ja sen voi asentaa sovelluksena
    selaimen valikosta.</p>`,
  listsIntro: "Omat sanalistat:",
  listsHtml: `(viisi tiedostoa <code>kuka.dat</code>, <code>tekee.dat</code>, <code>kohde.dat</code>,
    <code>milloin.dat</code> ja <code>missa.dat</code> tai viisi UTF-8-tekstiä, yksi sana tai
    sanonta riville, <code>kuka.txt</code>–<code>missa.txt</code>, joista ohjelma tekee listat)`,
  listsMaking: "Tehdään listojasi...",
  listsRefused: "Teksteistäsi ei voitu tehdä listoja (syy alla).",
  listsShipped: "Käytössä ovat ohjelman mukana tulleet listat.",
  listsMine: (names) => `Omat listasi (${names.join(", ")}) ovat käytössä seuraavasta ajosta alkaen.`,
  listsAgain: "Käytä taas ohjelman mukana tulleita listoja",
  fontHtml: `Näytön fontti on tehty Terminus Fontista (SIL Open Font License 1.1):
    <a href="font/LICENSE.txt">sen tekijänoikeus ja lisenssi</a>.`,
}))(counter("fi"));

// Every language's table, by its tag.
export const TABLES = { en: ENGLISH, fi: FINNISH };

// The language of the page's own words: the first of the browser's languages that has a table
// (by its primary tag: "fi-FI" is Finnish), else English.
export function chooseLanguage(preferred) {
  for (const tag of preferred || []) {
    const primary = String(tag).toLowerCase().split("-")[0];
    if (Object.hasOwn(TABLES, primary)) return primary;
  }
  return "en";
}

const browser = globalThis.navigator;
export const LANGUAGE = chooseLanguage(browser?.languages?.length ? browser.languages : [browser?.language]);

export const WORDS = TABLES[LANGUAGE];

if (globalThis.document?.documentElement) globalThis.document.documentElement.lang = LANGUAGE;
