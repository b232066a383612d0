// A failed check in a fuzz target: says what differed and aborts, so that the
// fuzzer keeps the input as a crash and the corpus replay test fails on it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <sstream>

// FUZZ_CHECK(condition, stream << expression << ...)
#define FUZZ_CHECK(condition, message)                                                        \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::ostringstream fuzz_check_text;                                                     \
      fuzz_check_text << message;                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                   fuzz_check_text.str().c_str());                                            \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)
