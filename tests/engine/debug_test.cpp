// lua_getstack, lua_getinfo, locals and hooks.
#include <string>

#include "helpers.h"

using DebugTest = EngineTest;

// The static outlives a test, so `where` clears it on each call and a test sees just the levels of
// the last call.
static std::string trace;

// Records "name/namewhat/what/line" for every level above this function.
static int where(lua_State *L) {
  lua_Debug ar;
  trace.clear();
  // Level 0 would be `where` itself; lua_getstack returns 0 past the outermost level and so ends
  // the loop.
  for (int level = 1; lua_getstack(L, level, &ar); level++) {
    lua_getinfo(L, "nSl", &ar);
    // The main chunk has no name, and building a std::string from a null pointer is undefined,
    // hence the "?".
    trace += std::string(ar.name ? ar.name : "?") + "/" + ar.namewhat + "/" + ar.what + "/" +
             std::to_string(ar.currentline) + " ";
  }
  return 0;
}

TEST_F(DebugTest, NamesAndLines) {
  lua_register(L, "where", where);
  run("function g() where() end\n"
      "local t = {m = function() g() end}\n"
      "local function_value = t.m\n"
      "t.m()\n"
      "function_value()");
  EXPECT_EQ(trace, "g/global/Lua/1 function_value/local/Lua/2 ?//main/5 ");
}

TEST_F(DebugTest, SourceInformation) {
  lua_register(L, "info", [](lua_State *S) -> int {
    lua_Debug ar;
    lua_getstack(S, 0, &ar);
    lua_getinfo(S, "S", &ar);
    lua_pushstring(
        S, (std::string(ar.what) + " " + ar.short_src + " " + std::to_string(ar.linedefined)).c_str());
    lua_getstack(S, 1, &ar);
    lua_getinfo(S, "S", &ar);
    lua_pushstring(
        S, (std::string(ar.what) + " " + ar.short_src + " " + std::to_string(ar.linedefined)).c_str());
    // Joins both descriptions without a separator, which is why "-1" and "main" touch in the
    // expected text.
    lua_concat(S, 2);
    return 1;
  });
  EXPECT_EQ(eval("return info()"), "C C -1main test 0");
  EXPECT_EQ(eval("function f()\n return info()\nend return f()"), "C C -1Lua test 1");
}

TEST_F(DebugTest, TagMethodNames) {
  lua_register(L, "where", where);
  run("T = newtag() settagmethod(T, 'add', function() where() end) x = settag({}, T) + 1");
  EXPECT_EQ(trace.substr(0, trace.find(' ')), "add/tag-method/Lua/1");
}

TEST_F(DebugTest, Locals) {
  lua_register(L, "inspect", [](lua_State *S) -> int {
    lua_Debug ar;
    lua_getstack(S, 1, &ar);
    std::string names;
    // Each hit pushes the value, which the loop pops again; a null name after the last active
    // local ends it. `s` is not listed, since it becomes active only after its initializer.
    for (int n = 1; const char *name = lua_getlocal(S, &ar, n); n++) {
      names += std::string(name) + "=" + (lua_isnil(S, -1) ? "nil" : lua_tostring(S, -1)) + " ";
      lua_pop(S, 1);
    }
    lua_pushnumber(S, 99);
    EXPECT_STREQ(lua_setlocal(S, &ar, 2), "b");
    lua_pushnumber(S, 1);
    EXPECT_EQ(lua_setlocal(S, &ar, 4), nullptr) << "hidden loop slots cannot be set";
    lua_pushstring(S, names.c_str());
    return 1;
  });
  // The trailing 99 is `b` read by the script afterwards, so lua_setlocal changed the live
  // variable.
  EXPECT_EQ(eval("local a, b = 1, 2 for i = 5, 5 do local s = inspect() return s .. b end"),
            "a=1 b=2 i=5 (limit)=5 (step)=1 99");
}

static std::string hooklog;

TEST_F(DebugTest, Hooks) {
  hooklog.clear();
  run("function f()\n  return 1\nend");
  lua_setcallhook(L, [](lua_State *S, lua_Debug *ar) {
    // Must be read before lua_getinfo overwrites the field.
    int given = ar->currentline;
    lua_getinfo(S, "Sl", ar);
    hooklog += std::string(ar->event) + ":" + ar->what + ":" + std::to_string(given) + ":" +
               std::to_string(ar->currentline) + " ";
  });
  lua_getglobal(L, "f");
  lua_call(L, 0, 0);
  // The setter returns the hook it replaces, so a non-null result shows that the hook was
  // installed.
  EXPECT_EQ(lua_setcallhook(L, nullptr) != nullptr, true);
  EXPECT_EQ(hooklog, "call:Lua:-1:-1 return:Lua:-1:-1 ")
      << "no current line before the start or after the return";
  hooklog.clear();
  lua_setlinehook(L, [](lua_State *, lua_Debug *ar) { hooklog += std::to_string(ar->currentline) + " "; });
  run("local x = 1\nx = x + 1\n\nx = x + 2");
  lua_setlinehook(L, nullptr);
  EXPECT_EQ(hooklog, "1 2 4 ");
}
