#include "generator/main_flow.h"

#include "console/number_text.h"

namespace generator {

static_assert(MainFlow::kTitleBar.size() == 80);

MainFlow::MainFlow(platform::Host& host)
    : host_(host),
      trap_(host),
      screen_(host, trap_),
      strings_(trap_),
      files_(host.files, trap_),
      scanner_(files_, strings_, trap_),
      lists_(files_, scanner_, strings_, trap_) {}

int MainFlow::run() {
  return trap_.run([this] {
    trap_.setHandler([this] { onFailure(); });
    steps();
  });
}

void MainFlow::step(std::uint16_t number) {
  trap_.setLocation(1, number);
  trap_.checkStop();
}

void MainFlow::print(std::string_view text) { screen_.printItem(text); }

void MainFlow::printLine(std::string_view text) {
  screen_.printItem(text);
  screen_.endLine();
}

void MainFlow::blankLine() { screen_.endLine(); }

void MainFlow::steps() {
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
  screen_.setColour(7, 0);
  blankLine();
  printLine(" Quillborrow 2000 - Loading...");
  blankLine();

  step(7);
  print(" Formatting variables...");
  printLine(" OK. Variables are ready...");
  blankLine();
  printLine(" Initializing:");

  step(8);
  loadWordLists();

  step(9);
  blankLine();
  blankLine();
  printLine(" All systems ready !!!");

  step(20);
  screen_.clear();
  screen_.setSize(80, 25);
  screen_.clear();

  step(21);
  printLine(" Kiitos kun k\x84ytit Quillborrow 2000 - ohjelmaa !!!");
  blankLine();
  blankLine();
  printLine(" Uusimmat versiot: https://quillborrow.example/");

  step(22);
  trap_.endProgram();
}

void MainFlow::loadWordLists() {
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    print(WordListSet::label(number));
    lists_.load(number);
    print(" OK.     (found");
    console::NumberText::printNumber(screen_, lists_.list(number).count(), false);
    printLine("words)");
  }
}

void MainFlow::onFailure() {
  screen_.setColour(15, 0);
  blankLine();
  printLine(" Jokin tiedosto puuttuu/on lukukelvoton/vaurioitunut tai");
  printLine(" sanoja oli tiedostoissa liikaa !!!");
  printLine(" Asenna ohjelma uudelleen tai tarkasta KAMAT hakemiston tiedostot !");
  trap_.endProgram();
}

}  // namespace generator
