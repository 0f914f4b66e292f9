#pragma once

#include <cstdio>
#include <cstdlib>

// A property that a fuzz target checks: a violation prints what failed and aborts, which
// libFuzzer reports as a crash with the input that caused it.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)
