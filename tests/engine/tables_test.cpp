// Tables: gettable/settable, raw access, lua_next, lua_getn.
#include "helpers.h"

using TablesTest = EngineTest;

TEST_F(TablesTest, RawAccessAndNilKeys) {
  lua_newtable(L);
  lua_pushstring(L, "k");
  lua_pushnumber(L, 5);
  lua_rawset(L, 1);
  lua_pushstring(L, "k");
  lua_rawget(L, 1);
  EXPECT_EQ(lua_tonumber(L, -1), 5);
  lua_settop(L, 1);
  lua_pushnumber(L, 7);
  lua_rawseti(L, 1, 2);
  lua_rawgeti(L, 1, 2);
  EXPECT_EQ(lua_tonumber(L, -1), 7);
  lua_settop(L, 1);
  lua_setglobal(L, "t");
  const char *nil_keys[] = {"x = t[nil]", "t[nil] = 1", "x = {[nil] = 1}"};
  for (const char *code : nil_keys) {
    EXPECT_EQ(run(code), LUA_ERRRUN) << code;
    EXPECT_EQ(last_error(), "table index is nil") << code;
  }
  EXPECT_EQ(run("t[0/0] = 1"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "table index is NaN");
  EXPECT_EQ(eval("return t[0/0]"), "nil");
}

TEST_F(TablesTest, RawFunctionsRefuseNonTables) {
  lua_register(L, "bad", [](lua_State *S) -> int {
    lua_pushnil(S);
    return lua_getn(S, -1);
  });
  EXPECT_EQ(run("bad()"), LUA_ERRRUN);
  EXPECT_NE(last_error().find("table expected"), std::string::npos) << last_error();
}

TEST_F(TablesTest, Getn) {
  struct {
    const char *table;
    int n;
  } cases[] = {{"{}", 0},
               {"{1, 2, 3}", 3},
               {"{n = 7; 1}", 7},
               {"{n = -2}", -2},
               {"{[2.7] = 1}", 2},
               {"{[-5] = 1}", 0},
               {"{n = 'x'; 1, 2}", 2},
               {"{1, 2, nil}", 2},
               {"{[1e300] = 1}", 2147483647}};
  for (auto c : cases) {
    std::string code = std::string("return ") + c.table;
    ASSERT_EQ(run(code.c_str()), 0);
    EXPECT_EQ(lua_getn(L, -1), c.n) << c.table;
    lua_settop(L, 0);
  }
}

TEST_F(TablesTest, NextVisitsEveryEntryOnce) {
  run("t = {} for i = 1, 200 do t[i] = i; t['k' .. i] = i end t.x = nil");
  lua_getglobal(L, "t");
  int count = 0;
  double sum = 0;
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    count++;
    sum += lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  EXPECT_EQ(count, 400);
  EXPECT_EQ(sum, 2 * 200 * 201 / 2);
  EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(TablesTest, NextWithAMissingKeyIsAnError) {
  lua_register(L, "walk", [](lua_State *S) -> int {
    lua_newtable(S);
    lua_pushstring(S, "absent");
    lua_next(S, -2);
    return 0;
  });
  EXPECT_EQ(run("walk()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "invalid key for `next'");
}

TEST_F(TablesTest, ClearingDuringTraversalSurvivesCollections) {
  // Keys are tables and long strings; each visited entry is cleared and a
  // full collection runs before the next step.
  lua_register(L, "collect", [](lua_State *S) -> int {
    lua_setgcthreshold(S, 0);
    return 0;
  });
  const char *code =
      "local t = {} "
      "for i = 1, 50 do t[{}] = i; t['long key number ' .. i .. ' ......................'] = i end "
      "local n = 0 "
      "for k, v in t do t[k] = nil; collect(); n = n + 1 end "
      "return n";
  EXPECT_EQ(eval(code), "100");
}

TEST_F(TablesTest, GettableAndSettableGoThroughTagMethods) {
  run("T = newtag() "
      "settagmethod(T, 'gettable', function(t, k) return 'got ' .. k end) "
      "settagmethod(T, 'settable', function(t, k, v) last = k .. '=' .. v end) "
      "obj = settag({}, T)");
  lua_getglobal(L, "obj");
  lua_pushstring(L, "a");
  lua_gettable(L, 1);
  EXPECT_STREQ(lua_tostring(L, -1), "got a");
  lua_pop(L, 1);
  lua_pushstring(L, "b");
  lua_pushstring(L, "1");
  lua_settable(L, 1);
  EXPECT_EQ(lua_gettop(L), 1);
  EXPECT_EQ(eval("return last"), "b=1");
  lua_pushstring(L, "a");
  lua_rawget(L, 1);
  EXPECT_TRUE(lua_isnil(L, -1)) << "raw access ignores the methods";
  lua_settop(L, 0);
  lua_pushnumber(L, 3);
  lua_pushnumber(L, 1);
  lua_register(L, "index_number", [](lua_State *S) -> int {
    lua_pushnumber(S, 3);
    lua_pushnumber(S, 1);
    lua_gettable(S, -2);
    return 0;
  });
  EXPECT_EQ(run("index_number()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "attempt to index a number value");
}

TEST_F(TablesTest, GlobalsTableCanBeReplaced) {
  lua_newtable(L);
  lua_pushstring(L, "x");
  lua_pushnumber(L, 42);
  lua_rawset(L, 1);
  lua_getglobals(L);
  lua_insert(L, 1);
  lua_setglobals(L);
  lua_getglobal(L, "x");
  EXPECT_EQ(lua_tonumber(L, -1), 42);
  lua_pop(L, 1);
  lua_setglobals(L);  // back to the original
  lua_getglobal(L, "x");
  EXPECT_TRUE(lua_isnil(L, -1));
}
