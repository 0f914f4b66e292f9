#pragma once

#include <functional>

#include "runtime/error_trap.h"

namespace testing_support {

// Runs `statement` with the trap's entry recovery set, so that a raise comes straight back;
// returns the run-time error number raised, or 0 when the statement raised none.
inline int raisedError(runtime::ErrorTrap& trap, const std::function<void()>& statement) {
  trap.setEntryRecovery();
  try {
    statement();
  } catch (const runtime::RuntimeError& error) {
    trap.clearEntryRecovery();
    return error.number();
  }
  trap.clearEntryRecovery();
  return 0;
}

}  // namespace testing_support
