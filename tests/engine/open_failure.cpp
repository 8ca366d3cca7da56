// lua_open when the C library's allocator fails: each allocation lua_open
// makes fails in turn. lua_open must then give NULL and keep nothing (the
// sanitizer build checks for leaks), or a state that works.
//
// The engine's calls of malloc, calloc and realloc reach the wrappers
// below through the linker's --wrap option.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
#include "lua.h"

void *__real_malloc(size_t size);
void *__real_calloc(size_t n, size_t size);
void *__real_realloc(void *block, size_t size);
void *__wrap_malloc(size_t size);
void *__wrap_calloc(size_t n, size_t size);
void *__wrap_realloc(void *block, size_t size);
}

static long allocations_left = -1;  // until the failing one; -1: none fails
static bool failed = false;

static bool fail_now() {
  if (allocations_left < 0) return false;
  if (allocations_left-- > 0) return false;
  failed = true;
  return true;
}

void *__wrap_malloc(size_t size) { return fail_now() ? nullptr : __real_malloc(size); }
void *__wrap_calloc(size_t n, size_t size) { return fail_now() ? nullptr : __real_calloc(n, size); }
void *__wrap_realloc(void *block, size_t size) { return fail_now() ? nullptr : __real_realloc(block, size); }

TEST(OpenFailure, EachFailedAllocationGivesNullOrAWorkingState) {
  for (long n = 0;; n++) {
    allocations_left = n;
    failed = false;
    lua_State *L = lua_open(0);
    allocations_left = -1;
    if (!failed) {  // every allocation of lua_open has failed once
      ASSERT_NE(L, nullptr);
      lua_close(L);
      EXPECT_GT(n, 3);
      break;
    }
    if (L) {
      EXPECT_EQ(lua_dostring(L, "x = {'a' .. 1}"), 0) << n;
      lua_close(L);
    }
  }
}
