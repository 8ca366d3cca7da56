// lua_call, lua_rawcall, lua_error and the error handler.
#include "helpers.h"
#include "../../lua/src/mem.h"

using CallsTest = EngineTest;

// Calls one function with different result counts: surplus results are dropped, lacking ones are
// filled with nil, and LUA_MULTRET keeps all three.
TEST_F(CallsTest, ResultsAreAdjusted) {
  run("function three() return 1, 2, 3 end");
  struct {
    int nresults, top;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {LUA_MULTRET, 3}};
  for (auto c : cases) {
    lua_getglobal(L, "three");
    ASSERT_EQ(lua_call(L, 0, c.nresults), 0);
    EXPECT_EQ(lua_gettop(L), c.top) << c.nresults;
    if (c.top == 5) {
      EXPECT_TRUE(lua_isnil(L, 5));
    }
    // Cleared so that the next case counts its results from an empty stack.
    lua_settop(L, 0);
  }
}

// Raises an error two Lua calls deep, and checks both what the handler sees while it runs and what
// the caller finds on the stack afterwards.
TEST_F(CallsTest, ErrorCutsTheStackBackAndRunsTheHandlerFirst) {
  // Static, because a lambda used as a plain C function pointer cannot capture a local.
  static int depth_seen;
  lua_register(L, LUA_ERRORMESSAGE, [](lua_State *S) -> int {
    lua_Debug ar;
    // Counting starts at level 0, the handler itself, and stops at the first level that does not
    // exist: 0, 1 and 2 succeed, which leaves 3.
    depth_seen = 0;
    while (lua_getstack(S, depth_seen, &ar)) depth_seen++;
    handled.push_back(lua_tostring(S, 1));
    return 0;
  });
  run("function inner() local t; return t.x end function outer() return inner() end");
  // This value lies below the call and must be the one thing left after the error.
  lua_pushnumber(L, 99);
  lua_getglobal(L, "outer");
  lua_pushnumber(L, 1);
  EXPECT_EQ(lua_call(L, 1, 1), LUA_ERRRUN);
  EXPECT_EQ(lua_gettop(L), 1) << "function and arguments are gone";
  EXPECT_EQ(lua_tonumber(L, 1), 99);
  EXPECT_EQ(last_error(), "attempt to index local `t' (a nil value)");
  EXPECT_EQ(depth_seen, 3) << "handler, inner and outer were still on the stack";
}

// Raises errors from C, once with a message and once with NULL, and then runs ordinary code in the
// same state.
TEST_F(CallsTest, CFunctionErrorsLeaveTheStateUsable) {
  lua_register(L, "fail", [](lua_State *S) -> int {
    // Leaves a value on the C function's stack for the error to discard.
    lua_pushnumber(S, 1);
    lua_error(S, "custom failure");
    return 0;
  });
  lua_register(L, "quiet", [](lua_State *S) -> int {
    lua_error(S, nullptr);
    return 0;
  });
  // Repeated so that damage left by one error would show in the next round.
  for (int round = 0; round < 3; round++) {
    EXPECT_EQ(run("fail()"), LUA_ERRRUN);
    EXPECT_EQ(last_error(), "custom failure");
  }
  // Emptied so that an earlier message cannot be taken for one from quiet.
  handled.clear();
  EXPECT_EQ(run("quiet()"), LUA_ERRRUN);
  EXPECT_TRUE(handled.empty()) << "a NULL message skips the handler";
  EXPECT_EQ(eval("return 6 * 7"), "42");
}

// lua_rawcall sets up no protection of its own, so the error in boom jumps past the rest of
// through to the caller outside; the global reached must stay unset.
TEST_F(CallsTest, RawcallPropagatesToTheProtectedCaller) {
  lua_register(L, "through", [](lua_State *S) -> int {
    lua_getglobal(S, "boom");
    lua_rawcall(S, 0, 0);
    lua_pushstring(S, "not reached");
    lua_setglobal(S, "reached");
    return 0;
  });
  run("function boom() error_here() end");
  EXPECT_EQ(run("through()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "attempt to call global `error_here' (a nil value)");
  EXPECT_EQ(eval("return reached"), "nil");
}

// The handler's own error calls the handler again, and so on until the engine gives up with
// LUA_ERRERR.
TEST_F(CallsTest, FailingHandlerCascadesToErrErr) {
  run("function _ERRORMESSAGE(m) error_in_handler() end");
  EXPECT_EQ(run("x = nil + 1"), LUA_ERRERR);
  EXPECT_EQ(lua_gettop(L), 0);
  // The nested handler calls must also give back the stack space they used.
  EXPECT_EQ(lua_stackspace(L), 1023);
}

// busy is set before inner_fail is called, so the second run of the handler returns quietly and
// the status stays LUA_ERRRUN.
TEST_F(CallsTest, HandlerThatFailsOnceKeepsErrRun) {
  run("function _ERRORMESSAGE(m) if not busy then busy = 1; inner_fail() end end");
  EXPECT_EQ(run("x = nil + 1"), LUA_ERRRUN);
}

// The message names the callee by the way the code reached it: global, local or field. An index
// such as t[1], or a value pushed from C, has no such name, so only the type is given.
TEST_F(CallsTest, CallingNonFunctions) {
  struct {
    const char *code, *message;
  } cases[] = {
      {"undefined_f()", "attempt to call global `undefined_f' (a nil value)"},
      {"local l = 1; l()", "attempt to call local `l' (a number value)"},
      {"t = {} t.m()", "attempt to call field `m' (a nil value)"},
      {"t = {} t:m()", "attempt to call field `m' (a nil value)"},
      {"t = {} t[1]()", "attempt to call a nil value"},
  };
  for (auto c : cases) {
    EXPECT_EQ(run(c.code), LUA_ERRRUN) << c.code;
    EXPECT_EQ(last_error(), c.message) << c.code;
  }
  lua_pushnumber(L, 5);
  EXPECT_EQ(lua_call(L, 0, 0), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "attempt to call a number value");
}

// The tag method gets the called table first and the arguments after it, so o(1, 2) joins 'o', 1
// and 2.
TEST_F(CallsTest, FunctionTagMethodReceivesTheCallee) {
  EXPECT_EQ(eval("T = newtag() "
                 "settagmethod(T, 'function', function(self, a, b) return self.name .. a .. b end) "
                 "o = settag({name = 'o'}, T) "
                 "return o(1, 2)"),
            "o12");
}

// lua_concat replaces its operands with one string and converts numbers on the way. The top goes
// from 3 to 1, stays at 1 for a single value, and grows to 2 when joining nothing pushes an empty
// string.
TEST_F(CallsTest, ConcatFromC) {
  lua_pushstring(L, "a");
  lua_pushnumber(L, 1);
  lua_pushstring(L, "b");
  lua_concat(L, 3);
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_STREQ(lua_tostring(L, 1), "a1b");
  lua_concat(L, 1);
  EXPECT_EQ(lua_gettop(L), 1) << "one value is left alone";
  lua_concat(L, 0);
  EXPECT_EQ(lua_gettop(L), 2);
  EXPECT_STREQ(lua_tostring(L, 2), "");
}

// No protected call surrounds this error, so the process exits; EXPECT_EXIT runs the block in a
// child process and the test program lives on.
TEST(NoProtection, ErrorExitsAfterTheHandler) {
  EXPECT_EXIT(
      {
        lua_State *L = lua_open(0);
        lua_error(L, "unprotected");
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "error: unprotected\nerror: unable to recover; exiting");
}

// Fills memory with a big table, a doubling string and many small tables in turn; after each
// failure the same state must still run code.
TEST_F(CallsTest, RunningOutOfMemoryIsErrMemAndRecoverable) {
  // The count is in kilobytes and the shift turns it into bytes: with 100 in use the limit is 612
  // * 1024 = 626688.
  eng::mem_setlimit(L, size_t(lua_getgccount(L) + 512) << 10);
  const char *hogs[] = {
      "local t = {} for i = 1, 1e7 do t[i] = i end",
      "local s = 'x' while 1 do s = s .. s end",
      "local t = {} for i = 1, 1e7 do t['k' .. i] = {} end",
  };
  for (const char *code : hogs) {
    handled.clear();
    EXPECT_EQ(run(code), LUA_ERRMEM) << code;
    // A memory error does not go through the handler.
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(lua_gettop(L), 0);
    // Asks for a collection, so that what the last program left does not count against the next
    // one.
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(eval("return 'alive'"), "alive");
  }
  eng::mem_setlimit(L, 0);
}
