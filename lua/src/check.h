// Checks of the engine's invariants, compiled in by the sanitizer build
// (ENG_CHECKS) and to nothing otherwise. eng_assert states what the engine
// itself keeps true; api_check what a C API caller must keep true. A failed
// check names itself and aborts: the state can no longer be trusted.
#pragma once

#ifdef ENG_CHECKS
#include <cstdio>
#include <cstdlib>

namespace eng {
[[noreturn]] inline void check_failed(const char *kind, const char *what, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: %s: %s\n", file, line, kind, what);
  std::abort();
}
}  // namespace eng

#define eng_assert(c) ((c) ? (void)0 : eng::check_failed("engine invariant broken", #c, __FILE__, __LINE__))
#define api_check(L, c) ((void)(L), (c) ? (void)0 : eng::check_failed("C API misuse", #c, __FILE__, __LINE__))
#else
#define eng_assert(c) ((void)0)
#define api_check(L, c) ((void)0)
#endif
