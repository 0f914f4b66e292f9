#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/list_files.h"

namespace platform {

// The host the program runs on, as main starts it. Every real host (a folder of its own in
// platform/) defines what is declared here in its own library, and the build links the one
// host its target runs on (QB_HOST in CMakeLists.txt): main names no host.

// Makes the process's standard streams safe to use, before anything else is opened.
void prepareStandardStreams();

// Installs the catalogue of the language the user chose (platform/translation.h), where the
// host knows it and has one; English stays otherwise.
void chooseLanguage();

enum class StandardStream { output, error };

// Writes `text` to standard output or error at once, unbuffered, before any host is started
// (help, version, a refusal): the host's own words for a refusal, empty when all went out.
std::string writeStandard(StandardStream stream, std::string_view text);

// Why the program cannot run with the streams and terminal it was started with, or empty.
// Looked at before the host is started, so that nothing is drawn and no mode is touched.
std::string hostRefusal();

// The running host: what the program uses of it (Host) until it is destroyed, which puts the
// terminal or console back as it was found.
class RealHost {
 public:
  virtual ~RealHost() = default;
  virtual Host& host() = 0;
};

// The arguments after the program's name in the host's text: a directory given there is a host
// path as it is (UTF-8 on Windows, from the UTF-16 command line).
std::vector<std::string> commandArguments(int argc, char** argv);
// A file name given on the command line as the program's code page 437 text, read as the
// host reads typed text (on Linux in the locale's character set); nothing when a character
// has no code page 437 form.
std::optional<std::string> commandName(std::string_view argument);

// An argument of the command line as a diagnostic line shows it: each control character as
// its glyph (or \xNN), a character without a code page 437 form and bytes that are no text of
// the host's character set as \xNN, by the rule of every diagnostic (shownHostText).
std::string shownArgument(std::string_view argument);

// Starts the host, with the word lists read from where `lists` says. Without `screen` (the
// batch mode) a terminal or console on standard input or output is left as it is: nothing is
// drawn, no mode is set, no key is read; standard output then takes text
// (Streams::outputText).
std::unique_ptr<RealHost> startRealHost(const ListSource& lists, bool screen = true);

// How the process ends after a run that ended with `exitCode`, the stop request `stop` (0 for
// none) pending, once the host is destroyed: the exit code to return, unless the host ends the
// process itself (on Linux a stop by a signal without an exit code of its own, such as SIGQUIT,
// is that signal raised again with its default action).
int endRun(int exitCode, int stop);

}  // namespace platform
