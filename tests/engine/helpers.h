// Shared helpers of the engine C API tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include "lua.h"
#include "luadebug.h"
}

// Messages the error handler received, in order.
extern std::vector<std::string> handled;

// Installs a handler that records every message in `handled`.
void record_errors(lua_State *L);

// A fresh state with `print`-free test helpers: the recording handler and
// the globals `settag`, `newtag`, `settagmethod` for scripts.
struct EngineTest : ::testing::Test {
  lua_State *L = nullptr;
  void SetUp() override;
  void TearDown() override;
  // Runs code as a chunk named "=test"; returns the status.
  int run(const char *code);
  // Runs code that must succeed and returns its first result as a string.
  std::string eval(const char *code);
  std::string last_error() const { return handled.empty() ? "" : handled.back(); }
};
