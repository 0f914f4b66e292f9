#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generator/run_services.h"
#include "generator/sentence_output.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "runtime/console_output.h"

namespace generator {

// The batch mode: the five word lists loaded as the dialogue loads them (the same files, item
// rules and errors), then the sentences with the same generator and draws, without a screen or
// a question: to standard output as text (SentenceOutput::print), or to a file exactly as the
// dialogue writes its file. Standard output gets nothing but the sentences' text. Every failure
// ends the run as in the dialogue, with its line on standard error and exit code 1, but
// without the screen's message; a standard output that refuses its text ends it too.
class BatchRun : private runtime::ConsoleOutput {
 public:
  struct Settings {
    float count = 0.0f;                 // as the dialogue converts a typed count
    std::optional<std::string> output;  // the file to write, code page 437; none: the text
    std::optional<platform::TimeOfDay> seed;
    // Without `output`: standard output gets the bytes the file would hold (-o -), not text.
    bool fileBytes = false;
  };

  BatchRun(platform::Host& host, Settings settings);
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // The whole run; returns the process exit code once the program has ended.
  int run();

 private:
  void steps();
  // The run-time's console output (the fatal report) has no place here: standard output is the
  // sentences' own, and the report's error is named on standard error like every other.
  void writeConsole(std::string_view) override {}

  platform::Host& host_;
  Settings settings_;
  RunServices services_;
  SentenceOutput output_;
};

}  // namespace generator
