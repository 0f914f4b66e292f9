#include "runtime/error_trap.h"

#include <cfenv>
#include <cstdio>

#include "platform/translation.h"
#include "runtime/message_table.h"

namespace runtime {

namespace {

// A raise carries a run-time error's number, or (in a fatal report) a message code.
bool isErrorNumber(int number) { return number >= 1 && number <= error::unprintable; }

std::string_view textOf(int number) {
  return isErrorNumber(number) ? errorText(number)
                               : messageText(static_cast<std::uint16_t>(number));
}

}  // namespace

ErrorTrap::ErrorTrap(platform::Host& host) : host_(host) {}

int ErrorTrap::run(const Routine& body) {
  try {
    try {
      body();
    } catch (const RuntimeError&) {
      // raiseError() has set the handling flag: the handler runs in the body's place.
      Routine handler = handler_;
      if (handler) handler();
    }
    endProgram();
  } catch (const ProgramEnd& end) {
    return end.exitCode;
  }
}

void ErrorTrap::setHandler(Routine handler) {
  handler_ = std::move(handler);
  if (!handler_ && handling_ && !terminating_ && errorCode_ != 0) fatalReport(errorCode_);
}

void ErrorTrap::raiseError(int number, std::string_view subject, std::string_view reason) {
  if (passThrough_) throw RuntimeError(number);

  errorCode_ = static_cast<std::uint16_t>(number);
  failures_.push_back({number, std::string(subject), std::string(reason)});
  if (!abandoning_) {
    // A routine that raises in turn (its error is the one that goes on) must not leave the
    // list switched off for later raises.
    struct Abandoning {
      bool& flag;
      explicit Abandoning(bool& f) : flag(f) { flag = true; }
      ~Abandoning() { flag = false; }
    } abandoning(abandoning_);
    for (const Routine& routine : abandonList_) routine();
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);

  if (isErrorNumber(number) && handler_ && !handling_) {
    handling_ = true;
    failed_ = true;
    throw RuntimeError(number);
  }
  fatalReport(number);
}

void ErrorTrap::fatalReport(int number) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto hex4 = [](std::uint16_t v) {
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v = static_cast<std::uint16_t>(v >> 4)) {
      s[static_cast<std::size_t>(i)] = kHex[v & 0xF];
    }
    return s;
  };
  std::string report = "\r\n";
  report += textOf(number);
  report += messageText(message::in);
  report += messageText(message::line);
  report += messageText(message::noLineNumber);
  report += messageText(message::module);
  report += kModuleName;
  report += messageText(message::atAddress);
  report += hex4(segment_) + ":" + hex4(offset_);
  report += "\r\n";
  failed_ = true;
  writeConsole(report);
  terminate(exitcode::failure);
}

void ErrorTrap::endProgram() {
  if (!terminating_) errorCode_ = 0;
  terminate(failed_ ? exitcode::failure : exitcode::normal);
}

void ErrorTrap::breakStop() {
  host_.keyboard.flush();
  writeConsole(messageText(message::breakText));
  errorCode_ = message::breakText;
  terminate(exitcode::breakStop);
}

void ErrorTrap::checkStop() {
  if (terminating_) return;
  if (const int signal = host_.interrupts.pendingStop(); signal != 0) {
    terminate(exitcode::signalBase + signal);
  }
}

void ErrorTrap::terminate(int exitCode) {
  handling_ = true;
  terminating_ = true;
  // A routine is taken off its list before it runs, so an error raised inside one (its fatal
  // report ends the program again) goes on with the routines after it, never the same twice.
  runList(endList_);
  keyPause();
  runList(exitList_);
  if (failed_) {
    for (const Failure& failure : failures_) host_.streams.writeDiagnostic(diagnostic(failure));
    failures_.clear();
  }
  // The exit list has written the last of the screen text.
  if (const std::string_view lost = host_.streams.outputFailure(); !lost.empty()) {
    host_.streams.writeDiagnostic(std::string(kProgramName) +
                                  ": standard output: " + std::string(lost));
    if (exitCode == exitcode::normal) exitCode = exitcode::failure;
  }
  throw ProgramEnd{exitCode};
}

void ErrorTrap::keyPause() {
  if (errorCode_ == 0 || console_ == nullptr || !console_->isScreen() ||
      !host_.streams.inputIsConsole() || !host_.streams.outputIsConsole()) {
    return;
  }
  writeConsole("\r\n");
  writeConsole(messageText(message::hitAnyKey));
  console_->showNow();
  // Keys typed ahead, and those that come within the pause (a key held down), do not answer
  // the question. A stop request cuts each step short.
  for (int waited = 0; waited < kKeyPauseMs; waited += kKeyPauseStepMs) {
    host_.keyboard.awaitKey(kKeyPauseStepMs);
    host_.keyboard.flush();
  }
  host_.keyboard.waitKey();
  writeConsole("\r\n");
}

std::string ErrorTrap::diagnostic(const Failure& failure) {
  const std::string_view text = textOf(failure.number);
  const std::string number = "error " + std::to_string(failure.number);
  std::string line(kProgramName);
  line += ": ";
  if (!failure.subject.empty()) line += failure.subject + ": ";
  if (failure.reason.empty()) {
    line += std::string(text) + " (" + number + ")";
  } else {
    // The host's reason in the user's language where it is one of the program's own words.
    line += platform::translatedProgramText(failure.reason.c_str());
    line += " (" + std::string(text) + ", " + number + ")";
  }
  return line;
}

void ErrorTrap::runList(std::vector<Routine>& list) {
  while (!list.empty()) {
    Routine routine = std::move(list.front());
    list.erase(list.begin());
    routine();
  }
}

void ErrorTrap::writeConsole(std::string_view bytes) {
  if (console_ != nullptr) {
    console_->writeConsole(bytes);
  } else {
    host_.streams.write(bytes);
  }
}

}  // namespace runtime
