#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/windows/win32.h"

// Skips a test that needs a console where there is none, saying why; where the test command
// promises one (QB_NEED_CONSOLE), its absence fails the test instead.
#define SKIP_WITHOUT_CONSOLE()                                                   \
  do {                                                                           \
    if (GetConsoleWindow() == nullptr && !consoleAttached()) {                   \
      if (std::getenv("QB_NEED_CONSOLE") != nullptr) FAIL() << "no console";     \
      GTEST_SKIP() << "no console: run at a terminal (scripts/windows.sh does)"; \
    }                                                                            \
  } while (false)

// Whether the process has a console (its output side can be opened).
inline bool consoleAttached() {
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const bool attached = GetConsoleScreenBufferInfo(output, &info) != 0;
  CloseHandle(output);
  return attached;
}
