#pragma once

#include <functional>

#include "runtime/error_trap.h"

namespace testing_support {

// Runs `statement` with the trap passing raises through, so that a raise comes straight back;
// returns the run-time error number raised, or 0 when the statement raised none.
inline int raisedError(runtime::ErrorTrap& trap, const std::function<void()>& statement) {
  trap.setPassThrough(true);
  try {
    statement();
  } catch (const runtime::RuntimeError& error) {
    trap.setPassThrough(false);
    return error.number();
  }
  trap.setPassThrough(false);
  return 0;
}

// What a statement run through the trap as the program runs it, with a handler in place,
// came to: the trap's exit code and the run-time error number that reached the handler (0 when
// none did).
struct Trapped {
  int exitCode = 0;
  int error = 0;
};

inline Trapped runTrapped(runtime::ErrorTrap& trap, const std::function<void()>& statement) {
  Trapped trapped;
  trapped.exitCode = trap.run([&] {
    trap.setHandler([&] { trapped.error = trap.currentErrorCode(); });
    statement();
  });
  return trapped;
}

// The error number alone.
inline int handledError(runtime::ErrorTrap& trap, const std::function<void()>& statement) {
  return runTrapped(trap, statement).error;
}

}  // namespace testing_support
