/*
 * Loads the numbered word lists in turn, then makes the sentences as a file or as text, all inside
 * one error trap whose handler ends the run.
 */
#include "generator/batch_run.h"

namespace generator {

BatchRun::BatchRun(platform::Host& host, Settings settings)
    : host_(host),
      settings_(std::move(settings)),
      trap_(host),
      strings_(trap_),
      files_(host.files, trap_),
      scanner_(files_, strings_, trap_),
      lists_(files_, scanner_, strings_, trap_),
      output_(files_, random_, host.clock, trap_) {
  trap_.setConsole(this);
  if (settings_.seed) output_.seedWith(*settings_.seed);
}

int BatchRun::run() {
  return trap_.run([this] {
    // No message of its own: the error's line on standard error says what failed.
    trap_.setHandler([this] { trap_.endProgram(); });
    steps();
  });
}

void BatchRun::steps() {
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    trap_.checkStop();
    lists_.load(number);
  }
  trap_.checkStop();
  // The file is created only after the lists have loaded, so a list that fails leaves an existing
  // output file as it was.
  if (settings_.output) {
    output_.createFile(*settings_.output);
    output_.generate(lists_, settings_.count);
  } else {
    output_.print(lists_, settings_.count, host_.streams);
  }
  trap_.endProgram();
}

}  // namespace generator
