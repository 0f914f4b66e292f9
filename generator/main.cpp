/*
 * Starts the program and picks one of three ways through it: a text answer, the batch mode or the
 * dialogue. The command line is parsed before any host is started, so help, version and refusals
 * need none. The two running modes follow the same pattern: start a host, run on it, read the
 * pending stop request, let the host go, and pass both results to endRun for the exit code.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/batch_run.h"
#include "generator/command_line.h"
#include "generator/main_flow.h"
#include "platform/real_host.h"

namespace {

using platform::StandardStream;

// Answers a command line that asks for something other than the program's run.
int answer(const generator::CommandLine& line) {
  using Action = generator::CommandLine::Action;
  // A refusal goes to standard error, so a pipeline reading standard output does not receive it.
  if (line.action == Action::refuse) {
    platform::writeStandard(StandardStream::error, line.refusal());
    return generator::CommandLine::kRefusedExitCode;
  }
  const std::string text = line.action == Action::help ? generator::CommandLine::usage()
                                                       : generator::CommandLine::version();
  // writeStandard returns the reason for a failure, empty on success; a help text that could not
  // be written exits with 1.
  const std::string failure = platform::writeStandard(StandardStream::output, text);
  if (failure.empty()) return 0;
  platform::writeStandard(StandardStream::error, "quillborrow: standard output: " + failure + "\n");
  return 1;
}

// The word lists: those of --lists DIR only; else kamat/ in the start-up directory, else the
// installed ones.
platform::ListSource listSource(const generator::CommandLine& line) {
  return line.lists ? platform::ListSource::only(*line.lists) : platform::ListSource::search();
}

// The batch mode: no screen, no dialogue.
int runBatch(const generator::CommandLine& line) {
  // Reading the count is valid only because main has tested batch() first.
  generator::BatchRun::Settings settings{*line.count, std::nullopt, line.seed};
  if (line.output) {
    // The name is converted before the host starts, so one that cannot be represented is refused
    // with exit code 2 and no list is read.
    settings.output = platform::commandName(*line.output);
    if (!settings.output) {
      platform::writeStandard(StandardStream::error,
                              generator::CommandLine::refusalFor(
                                  "the output file '" + *line.output +
                                  "' has a character that no file name of the program holds"));
      return generator::CommandLine::kRefusedExitCode;
    }
  }
  int exitCode = 0;
  int stop = 0;
  {
    // The block makes the host end before endRun is called. The run is declared after the host
    // because it keeps a reference to it and must be destroyed first; the stop request is copied
    // out while the host still exists.
    const std::unique_ptr<platform::RealHost> host =
        platform::startRealHost(listSource(line), false);
    generator::BatchRun run(host->host(), std::move(settings));
    exitCode = run.run();
    stop = host->host().interrupts.pendingStop();
  }
  return platform::endRun(exitCode, stop);
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepareStandardStreams();
  const std::vector<std::string> hostArguments = platform::commandArguments(argc, argv);
  // These views point into hostArguments, which must stay alive and unchanged while they are used.
  const std::vector<std::string_view> arguments(hostArguments.begin(), hostArguments.end());
  const generator::CommandLine line = generator::CommandLine::parse(arguments);
  // The action comes first: a refused line may already hold a count and would otherwise start the
  // batch mode.
  if (line.action != generator::CommandLine::Action::run) return answer(line);
  if (line.batch()) return runBatch(line);
  if (const std::string refusal = platform::hostRefusal(); !refusal.empty()) {
    platform::writeStandard(StandardStream::error, "quillborrow: " + refusal + "\n");
    return 1;
  }

  int exitCode = 0;
  int stop = 0;
  {
    const std::unique_ptr<platform::RealHost> host = platform::startRealHost(listSource(line));
    generator::MainFlow flow(host->host());
    // The seed must be set before run(), which uses it when the sentences are generated.
    if (line.seed) flow.seedWith(*line.seed);
    exitCode = flow.run();
    stop = host->host().interrupts.pendingStop();
  }
  return platform::endRun(exitCode, stop);
}
