// Fixture for the runtime library's unit tests: a fresh state with the base
// and string libraries and the runtime library opened; every message handed
// to _ERRORMESSAGE is collected instead of printed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gribo_int.h"
extern "C" {
#include "lualib.h"
}

class LibTest : public ::testing::Test {
 protected:
  lua_State *L = nullptr;
  std::vector<std::string> messages;

  void SetUp() override {
    L = lua_open(0);
    lua_baselibopen(L);
    lua_strlibopen(L);
    lua_pushuserdata(L, this);
    lua_pushcclosure(L, collect, 1);
    lua_setglobal(L, "_ERRORMESSAGE");
    gribo_open(L);
  }
  void TearDown() override { lua_close(L); }

  static int collect(lua_State *L) {
    auto *self = static_cast<LibTest *>(lua_touserdata(L, -1));
    self->messages.push_back(lua_isstring(L, 1) ? lua_tostring(L, 1) : "(no message)");
    return 0;
  }

  // Runs a chunk; its results stay on the stack. Returns the status.
  int run(const std::string &code) { return lua_dostring(L, code.c_str()); }

  // Runs code that must succeed and report nothing.
  void ok(const std::string &code) {
    messages.clear();
    EXPECT_EQ(0, run(code)) << code;
    EXPECT_TRUE(messages.empty()) << code << ": " << (messages.empty() ? "" : messages[0]);
  }
  // Runs code and returns the messages reported; fails tells whether the
  // chunk itself must fail.
  std::vector<std::string> reported(const std::string &code, bool fails) {
    messages.clear();
    EXPECT_EQ(fails, run(code) != 0) << code;
    return messages;
  }
  using Strings = std::vector<std::string>;

  // Pushes the value of a Lua expression and returns its position.
  int push(const std::string &expr) {
    int top = lua_gettop(L);
    EXPECT_EQ(0, run("return " + expr)) << expr;
    lua_settop(L, top + 1);
    return top + 1;
  }

  // Value of a global as a number or a string (for checks).
  double number(const char *name) {
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  std::string text(const char *expr) {
    int lo = push(expr);
    std::string s = lua_isstring(L, lo) ? lua_tostring(L, lo) : "<not a string>";
    lua_settop(L, lo - 1);
    return s;
  }

  // Registry entry as text, for the recorded failure.
  std::string registry(const char *key) {
    griboI_getregistry(L, key);
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    return s;
  }
  std::string provided() { return registry(GRIBO_REG_ERR_PROV); }
  std::string expected() { return registry(GRIBO_REG_ERR_EXP); }
};

// The tag registered for a name in a state, read from the registry itself.
inline int registered_tag(lua_State *S, const char *name) {
  griboI_getregistry(S, GRIBO_REG_ITAG);
  lua_pushstring(S, name);
  lua_rawget(S, -2);
  int tag = static_cast<int>(lua_tonumber(S, -1));
  lua_pop(S, 2);
  return tag;
}

// A state where "Point" gets a tag shifted by the number of tags made first.
inline lua_State *open_shifted(int shift) {
  lua_State *S = lua_open(0);
  for (int i = 0; i < shift; i++) {
    lua_newtag(S);
    lua_newuserdata(S, 64 * i);  // so that the library's blocks move too
  }
  gribo_open(S);
  lua_settop(S, 0);
  gribo_usertype(S, "Point");
  return S;
}
