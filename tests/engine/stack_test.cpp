// lua_open, lua_close and the basic stack operations.
#include "helpers.h"

using StackTest = EngineTest;

// Lists the stack from bottom to top. Slots must hold nil, strings or numbers, since lua_tostring
// gives null for other types. It also turns a number into a string in its slot, which does not
// alter the text compared.
static std::string contents(lua_State *L) {
  std::string s;
  for (int i = 1; i <= lua_gettop(L); i++) {
    if (i > 1) s += " ";
    s += lua_isnil(L, i) ? "nil" : lua_tostring(L, i);
  }
  return s;
}

TEST_F(StackTest, SequenceOfOperations) {
  for (int v = 10; v <= 50; v += 10) lua_pushnumber(L, v);
  // Each step works on the stack left by the one before, so their order matters. Negative indices
  // count from the top: lua_remove(-3) on "10 20 30 40 50 30" takes out 40.
  struct Step {
    void (*op)(lua_State *);
    const char *after;
  } steps[] = {
      {[](lua_State *S) { lua_pushvalue(S, 3); }, "10 20 30 40 50 30"},
      {[](lua_State *S) { lua_remove(S, -3); }, "10 20 30 50 30"},
      {[](lua_State *S) { lua_insert(S, 1); }, "30 10 20 30 50"},
      {[](lua_State *S) { lua_settop(S, -3); }, "30 10 20"},
      {[](lua_State *S) { lua_settop(S, 6); }, "30 10 20 nil nil nil"},
      {[](lua_State *S) { lua_insert(S, -1); }, "30 10 20 nil nil nil"},
      {[](lua_State *S) { lua_pop(S, 6); }, ""},
  };
  for (const Step &s : steps) {
    s.op(L);
    EXPECT_EQ(contents(L), s.after);
  }
}

TEST(StackSpace, DependsOnRequestedSize) {
  struct {
    int size, space;
  } cases[] = {{0, 1023}, {100, 119}};
  for (auto c : cases) {
    lua_State *L = lua_open(c.size);
    EXPECT_EQ(lua_stackspace(L), c.space) << c.size;
    lua_close(L);
  }
}

TEST_F(StackTest, PushingPastTheLimitIsAnError) {
  static int pushes;
  lua_register(L, "flood", [](lua_State *S) -> int {
    // No return is needed: the loop ends only when lua_pushnumber raises the overflow error.
    for (pushes = 0;; pushes++) lua_pushnumber(S, pushes);
  });
  EXPECT_EQ(run("flood()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "stack overflow");
  EXPECT_GT(pushes, 900);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(lua_stackspace(L), 1023) << "the reserve is given back";
  EXPECT_EQ(eval("return 1 + 1"), "2") << "the state stays usable";
}

TEST_F(StackTest, SettopGrowthCanOverflow) {
  lua_register(L, "grow", [](lua_State *S) -> int {
    lua_settop(S, 100000);
    return 0;
  });
  EXPECT_EQ(run("grow()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "stack overflow");
}

TEST_F(StackTest, DeepRecursionEndsInStackOverflow) {
  // The cases overflow through plain calls, through larger frames with nine locals, and through an
  // 'index' method whose own t[k] calls it again.
  const char *cases[] = {
      "function f(n) return f(n + 1) end f(1)",
      "function f(n) local a,b,c,d,e,g,h,i,j = 1 return f(n + 1) + 1 end f(1)",
      "t = settag({}, newtag()) settagmethod(tag(t), 'index', function(t, k) return t[k] end) x = t.y",
  };
  for (const char *code : cases) {
    EXPECT_EQ(run(code), LUA_ERRRUN) << code;
    EXPECT_EQ(last_error(), "stack overflow") << code;
    EXPECT_EQ(lua_gettop(L), 0);
  }
}

TEST_F(StackTest, RecursionThroughCFunctionsIsBounded) {
  // Lua -> C -> Lua nesting uses the C stack; it must end in an error.
  lua_register(L, "callc", [](lua_State *S) -> int {
    lua_getglobal(S, "f");
    // The call is unprotected, so the error passes through the nested C calls up to the outer
    // `run`.
    lua_rawcall(S, 0, 0);
    return 0;
  });
  EXPECT_EQ(run("function f() callc() end f()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "stack overflow");
  EXPECT_EQ(eval("return 'ok'"), "ok");
}
