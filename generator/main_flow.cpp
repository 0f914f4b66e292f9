/*
 * Runs the dialogue from the loading screen to the farewell, all of it inside the trap of the
 * run's services. steps() calls the phases in a fixed order, and the step numbers they mark rise
 * from 2 to 22. The answers are left in outputName_, shownName_ and sentenceCount_, which the
 * later phases read, so the questions must come first. Likewise the lists must be loaded and the
 * output file created before sentences are generated. A normal run and onFailure both finish
 * through endProgram.
 */
#include "generator/main_flow.h"

#include <variant>

#include "console/number_text.h"
#include "runtime/upper_case.h"

namespace generator {

// The bar is coloured only where its characters stand, so a shorter text would leave the end of
// the row unpainted.
static_assert(MainFlow::kTitleBar.size() == 80);

namespace {

// The sentence count plus the two notice lines, in single precision.
float withNotice(float count) { return static_cast<float>(static_cast<long double>(count) + 2.0L); }

}  // namespace

// Members are built in the order the class declares them, and the later ones take services_,
// screen_ and the trap as arguments. Keep that order when adding or moving a member.
MainFlow::MainFlow(platform::Host& host)
    : host_(host),
      services_(host),
      screen_(host, services_.trap),
      input_(host, screen_, services_.trap),
      output_(services_.files, screen_, services_.random, host.clock, services_.trap) {}

int MainFlow::run() {
  return services_.trap.run([this] {
    // Set inside the trapped call and before the first step, so the handler is in place for the
    // loading of the lists too.
    services_.trap.setHandler([this] { onFailure(); });
    steps();
  });
}

void MainFlow::step(std::uint16_t number) {
  // The location is set before the stop check, so a stop taken here is placed in the step that
  // begins, not the one before.
  services_.trap.setLocation(1, number);
  services_.trap.checkStop();
}

void MainFlow::print(std::string_view text) { screen_.printItem(text); }

void MainFlow::printLine(std::string_view text) {
  screen_.printItem(text);
  screen_.endLine();
}

void MainFlow::blankLine() { screen_.endLine(); }

void MainFlow::printNumber(float value, bool lineEnd) {
  console::number_text::printNumber(screen_, value, lineEnd);
}

void MainFlow::steps() {
  showLoadingScreen();
  // loadWordLists marks no step of its own, so trouble with whichever list is placed at step 8.
  step(8);
  loadWordLists();
  step(9);
  blankLine();
  blankLine();
  printLine(" All systems ready !!!");
  askOutputName();
  askSentenceCount();
  createOutputFile();
  generateSentences();
  waitForKey();
  showFarewell();
}

void MainFlow::showLoadingScreen() {
  step(2);
  screen_.selectTextMode();
  step(3);
  screen_.setSize(80, 50);
  step(4);
  screen_.clear();

  step(5);
  screen_.setColour(15, 4);
  printLine(kTitleBar);

  step(6);
  // Back to the plain colours, or the lines below would continue in those of the title bar.
  screen_.setColour(7, 0);
  blankLine();
  printLine(" Quillborrow 2000 - Loading...");
  blankLine();

  // These lines are text only; the work they lead up to starts with loadWordLists.
  step(7);
  print(" Formatting variables...");
  printLine(" OK. Variables are ready...");
  blankLine();
  printLine(" Initializing:");
}

void MainFlow::askOutputName() {
  step(10);
  screen_.setColour(10, 0);
  blankLine();
  // One item is asked for, so the answer is element 0, and the type given to std::get must fit the
  // ItemKind: another type would throw.
  outputName_ = std::get<std::string>(input_.readEntry(
      {"Tiedosto, johon lauseet tallennetaan: ", true, false, {console::ItemKind::string}})[0]);
  shownName_ = runtime::upperCase(outputName_);

  step(11);
  screen_.setColour(7, 0);
  printLine(shownName_);
}

void MainFlow::askSentenceCount() {
  step(12);
  screen_.setColour(10, 0);
  sentenceCount_ = std::get<float>(input_.readEntry(
      {"Lauseita generoidaan (kpl): ", true, false, {console::ItemKind::numeric}})[0]);

  step(13);
  screen_.setColour(7, 0);
  printNumber(sentenceCount_, false);
  printLine("kappaletta lauseita");
}

void MainFlow::createOutputFile() {
  step(14);
  blankLine();
  blankLine();
  print(" Creating ");
  print(shownName_);
  print(" ....    (");
  printNumber(sentenceCount_, false);
  print("lines + notice: ");
  // The count is not made whole, so the sum is not either: 10 shows 12, and 2.5 shows 4.5.
  printNumber(withNotice(sentenceCount_), false);
  printLine(")");

  step(15);
  // Takes the name as typed; the upper-case one is for the screen only.
  output_.createFile(outputName_);
}

void MainFlow::generateSentences() {
  step(16);
  printLine(" Now generating....");

  step(17);
  screen_.setColour(11, 0);
  output_.generate(services_.lists, sentenceCount_);

  step(18);
  screen_.setColour(7, 0);
  blankLine();
  printLine(" Kaikki lauseet generoitu valmiiksi ! Paina nappia");
}

void MainFlow::waitForKey() {
  step(19);
  // Keys typed while the sentences were written count: the first key waiting ends the wait.
  screen_.present(true);
  host_.streams.flush();
  // The poll repeats until a key comes; between two polls the keyboard is waited on briefly,
  // which answers as soon as a key arrives but keeps the processor idle meanwhile.
  // The poll gives the empty text while no key waits.
  constexpr std::string_view kNoKey;
  while (console::LineInput::compareText(input_.pollKey(), kNoKey) == 0) {
    // Without this check a stop request would have to wait until a key is pressed.
    services_.trap.checkStop();
    input_.awaitKey();
  }
}

void MainFlow::showFarewell() {
  step(20);
  screen_.clear();
  // The run used 50 rows since step 3; the farewell goes back to 25.
  screen_.setSize(80, 25);
  screen_.clear();

  step(21);
  printLine(" Kiitos kun k\x84ytit Quillborrow 2000 - ohjelmaa !!!");
  blankLine();
  print(" Viimeksi generoitu tiedosto: ");
  printLine(shownName_);
  print(" Lauseita tiedostossa:");
  printNumber(sentenceCount_, true);
  print(" Rivej\x84:");
  printNumber(sentenceCount_, false);
  print("ja huomautus");
  printNumber(withNotice(sentenceCount_), false);
  printLine(".");
  blankLine();
  printLine(" Uusimmat versiot: https://quillborrow.example/");

  step(22);
  services_.trap.endProgram();
}

void MainFlow::loadWordLists() {
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    // The label comes before the load, so when a list fails, the screen already names it.
    print(WordListSet::label(number));
    services_.lists.load(number);
    print(" OK.     (found");
    console::number_text::printNumber(screen_, services_.lists.list(number).count(), false);
    printLine("words)");
  }
}

void MainFlow::onFailure() {
  // A failure can come while a question's or the generator's colour is set, so the message chooses
  // its own.
  screen_.setColour(15, 0);
  // Also ends a line left unfinished, such as a list's label still without its "OK.".
  blankLine();
  printLine(" Jokin tiedosto puuttuu/on lukukelvoton/vaurioitunut tai");
  printLine(" sanoja oli tiedostoissa liikaa !!!");
  printLine(" Asenna ohjelma uudelleen tai tarkasta KAMAT hakemiston tiedostot !");
  services_.trap.endProgram();
}

}  // namespace generator
