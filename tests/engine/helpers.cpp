/*
 * Gives each test a fresh engine state and a small set of script functions, since the scripts need
 * tags and text conversion. Error messages pass through `recorder` into `handled`, where
 * last_error finds the newest; SetUp clears the list through record_errors, so messages do not
 * leak between tests.
 */
#include "helpers.h"

#include <cstring>

std::vector<std::string> handled;

static int recorder(lua_State *L) {
  const char *s = lua_tostring(L, 1);
  handled.push_back(s ? s : "(none)");
  return 0;
}

void record_errors(lua_State *L) {
  handled.clear();
  lua_register(L, LUA_ERRORMESSAGE, recorder);
}

static int l_newtag(lua_State *L) {
  lua_pushnumber(L, lua_newtag(L));
  return 1;
}

static int l_settag(lua_State *L) {
  lua_settop(L, 2);
  // lua_settag acts on the top value; the copy is also the result, so calls can be nested in
  // expressions.
  lua_pushvalue(L, 1);
  lua_settag(L, int(lua_tonumber(L, 2)));
  return 1;
}

static int l_tag(lua_State *L) {
  lua_pushnumber(L, lua_tag(L, 1));
  return 1;
}

static int l_settagmethod(lua_State *L) {
  lua_settop(L, 3);
  lua_settagmethod(L, int(lua_tonumber(L, 1)), lua_tostring(L, 2));
  return 0;
}

static int l_tostr(lua_State *L) {
  lua_settop(L, 1);
  if (lua_isnil(L, 1)) lua_pushstring(L, "nil");
  else if (!lua_isstring(L, 1)) lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  else lua_pushvalue(L, 1);
  return 1;
}

void EngineTest::SetUp() {
  L = lua_open(0);
  ASSERT_NE(L, nullptr);
  record_errors(L);
  lua_register(L, "newtag", l_newtag);
  lua_register(L, "settag", l_settag);
  lua_register(L, "settagmethod", l_settagmethod);
  lua_register(L, "tostr", l_tostr);
  lua_register(L, "tag", l_tag);
}

void EngineTest::TearDown() {
  // L stays null if lua_open failed in SetUp.
  if (L) lua_close(L);
}

int EngineTest::run(const char *code) { return lua_dobuffer(L, code, strlen(code), "=test"); }

std::string EngineTest::eval(const char *code) {
  int top = lua_gettop(L);
  int st = run(code);
  EXPECT_EQ(st, 0) << code << " -> " << last_error();
  std::string r;
  if (st == 0 && lua_gettop(L) > top) {
    const char *s = lua_tostring(L, top + 1);
    r = s ? s : (lua_isnil(L, top + 1) ? "nil" : lua_typename(L, lua_type(L, top + 1)));
  }
  // Only now may the result be popped: its text has been copied into `r`.
  lua_settop(L, top);
  return r;
}
