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

}  // namespace testing_support
