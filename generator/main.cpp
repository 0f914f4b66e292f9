#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/batch_run.h"
#include "generator/command_line.h"
#include "generator/list_commands.h"
#include "generator/main_flow.h"
#include "platform/host_text.h"
#include "platform/real_host.h"
#include "platform/translation.h"

namespace {

using platform::filled;
using platform::StandardStream;
using platform::translated;

int refuse(const std::string& problem) {
  platform::writeStandard(StandardStream::error, generator::CommandLine::refusalFor(problem));
  return generator::CommandLine::kRefusedExitCode;
}

// Answers a command line that asks for something other than the program's run.
int answer(const generator::CommandLine& line) {
  using Action = generator::CommandLine::Action;
  if (line.action == Action::refuse) {
    platform::writeStandard(StandardStream::error, line.refusal());
    return generator::CommandLine::kRefusedExitCode;
  }
  const std::string text = line.action == Action::help ? generator::CommandLine::usage()
                                                       : generator::CommandLine::version();
  const std::string failure = platform::writeStandard(StandardStream::output, text);
  if (failure.empty()) return 0;
  platform::writeStandard(
      StandardStream::error,
      "quillborrow: " + filled(translated("standard output: %s"), {failure}) + "\n");
  return 1;
}

// The word lists: those of --lists DIR only; else kamat/ in the start-up directory, else the
// installed ones.
platform::ListSource listSource(const generator::CommandLine& line) {
  return line.lists ? platform::ListSource::only(*line.lists) : platform::ListSource::search();
}

// The batch mode: no screen, no dialogue.
int runBatch(const generator::CommandLine& line) {
  generator::BatchRun::Settings settings{*line.count, std::nullopt, line.seed};
  if (line.outputToStandard()) {
    settings.fileBytes = true;
  } else if (line.output) {
    settings.output = platform::commandName(*line.output);
    if (!settings.output) {
      return refuse(filled(translated("the output file '%s' has a character that no file name "
                                      "of the program holds"),
                           {platform::shownArgument(*line.output)}));
    }
  }
  int exitCode = 0;
  int stop = 0;
  {
    const std::unique_ptr<platform::RealHost> host =
        platform::startRealHost(listSource(line), false);
    if (settings.fileBytes && host->host().streams.outputIsConsole()) {
      // The file's bytes are code page 437 with control bytes of the lists as they are: a
      // terminal would take them for its own sequences.
      return refuse(
          translated("-o -: standard output is a terminal; the file's bytes (code "
                     "page 437, CR LF) go to a file or a pipe"));
    }
    generator::BatchRun run(host->host(), std::move(settings));
    exitCode = run.run();
    stop = host->host().interrupts.pendingStop();
  }
  return platform::endRun(exitCode, stop);
}

// --make-lists DIR: DIR below the start-up directory, as the host's files name it (code page
// 437, '/' between the names), and the lists' texts read there.
int makeLists(const generator::CommandLine& line) {
  std::string directory;
  std::filesystem::path given(line.listDirectory);
  if (given.is_absolute()) {
    // Named from the root: below the start-up directory all the same, or refused.
    std::error_code failed;
    given = given.lexically_normal().lexically_relative(std::filesystem::current_path(failed));
    if (failed || given.empty()) given = "..";
  }
  const std::optional<std::string> program = platform::commandName(given.string());
  bool inside = program.has_value() && !program->starts_with("/");
  if (inside) {
    std::string_view path = *program;
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view name = path.substr(0, slash);
      path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
      if (name.empty() || name == ".") continue;
      if (name == "..") inside = false;
      if (!directory.empty()) directory += '/';
      directory += name;
    }
  }
  if (!inside) {
    return refuse(filled(translated("--make-lists: '%s' is not a directory below this one: the "
                                    "lists are written below the directory the program is "
                                    "started in"),
                         {platform::shownArgument(line.listDirectory)}));
  }
  int exitCode = 0;
  int stop = 0;
  {
    const std::unique_ptr<platform::RealHost> host =
        platform::startRealHost(platform::ListSource::only(line.listDirectory), false);
    exitCode = generator::ListCommands::makeLists(host->host(), directory);
    stop = host->host().interrupts.pendingStop();
  }
  return platform::endRun(stop != 0 ? 128 + stop : exitCode, stop);
}

// --check-lists [DIR]: the lists of DIR, or those a run would read.
int checkLists(const generator::CommandLine& line) {
  int exitCode = 0;
  int stop = 0;
  {
    const std::unique_ptr<platform::RealHost> host = platform::startRealHost(
        line.listDirectory.empty() ? platform::ListSource::search()
                                   : platform::ListSource::only(line.listDirectory),
        false);
    exitCode = generator::ListCommands::checkLists(host->host());
    stop = host->host().interrupts.pendingStop();
  }
  // A stop request ends the process as it ends a run.
  return platform::endRun(stop != 0 ? 128 + stop : exitCode, stop);
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepareStandardStreams();
  platform::chooseLanguage();
  const std::vector<std::string> hostArguments = platform::commandArguments(argc, argv);
  const std::vector<std::string_view> arguments(hostArguments.begin(), hostArguments.end());
  const generator::CommandLine line =
      generator::CommandLine::parse(arguments, platform::shownArgument);
  using Action = generator::CommandLine::Action;
  if (line.action == Action::makeLists) return makeLists(line);
  if (line.action == Action::checkLists) return checkLists(line);
  if (line.action != Action::run) return answer(line);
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
    if (line.seed) flow.seedWith(*line.seed);
    exitCode = flow.run();
    stop = host->host().interrupts.pendingStop();
  }
  return platform::endRun(exitCode, stop);
}
