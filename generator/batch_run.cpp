/*
 * Loads every word list before the output file is created or a sentence printed, so a list that
 * fails comes before any output. Both ways of writing end in endProgram() inside the trap, whose
 * run() supplies the exit code.
 */
#include "generator/batch_run.h"

namespace generator {

// Members are built in the order the class declares them, and output_ is built from services_, so
// services_ must stay declared ahead of it.
BatchRun::BatchRun(platform::Host& host, Settings settings)
    : host_(host),
      settings_(std::move(settings)),
      services_(host),
      output_(services_.files, services_.random, host.clock, services_.trap) {
  services_.trap.setConsole(this);
  if (settings_.seed) output_.seedWith(*settings_.seed);
}

int BatchRun::run() {
  return services_.trap.run([this] {
    // No message of its own: the error's line on standard error says what failed.
    services_.trap.setHandler([this] { services_.trap.endProgram(); });
    steps();
  });
}

void BatchRun::steps() {
  for (int number = 1; number <= WordListSet::kLists; ++number) {
    services_.trap.checkStop();
    services_.lists.load(number);
  }
  services_.trap.checkStop();
  if (settings_.output) {
    output_.createFile(*settings_.output);
    output_.generate(services_.lists, settings_.count);
  } else {
    output_.print(
        services_.lists, settings_.count, host_.streams,
        settings_.fileBytes ? SentenceOutput::Form::fileBytes : SentenceOutput::Form::text);
  }
  services_.trap.endProgram();
}

}  // namespace generator
