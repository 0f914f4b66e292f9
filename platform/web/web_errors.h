#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace platform {

// The kind of refusal (failureFromErrno, as on every POSIX host) and the host's words for an
// errno value of the web host's C library (emscripten's, whose file systems are the page's
// memory and, under Node, the real files). The words are the ones the C library of a Linux
// system uses for the same errno, so that a diagnostic of the Node build reads as the native
// program's does; a code without words of its own here gets "Unknown error".
FileStatus statusFromErrno(int error);

// The words alone, for standard output's failure.
std::string_view errnoWords(int error);

}  // namespace platform
