// Tables: gettable/settable, raw access, lua_next, lua_getn.
#include "helpers.h"

using TablesTest = EngineTest;

TEST_F(TablesTest, RawAccessAndNilKeys) {
  lua_newtable(L);
  lua_pushstring(L, "k");
  lua_pushnumber(L, 5);
  // Takes the key and the value from the stack, pushed in that order.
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
  // Reading with a nil key is an error too, not only storing.
  const char *nil_keys[] = {"x = t[nil]", "t[nil] = 1", "x = {[nil] = 1}"};
  for (const char *code : nil_keys) {
    EXPECT_EQ(run(code), LUA_ERRRUN) << code;
    EXPECT_EQ(last_error(), "table index is nil") << code;
  }
  // NaN differs from itself, so a stored entry could not be found again; reading with it just
  // gives nil.
  EXPECT_EQ(run("t[0/0] = 1"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "table index is NaN");
  EXPECT_EQ(eval("return t[0/0]"), "nil");
}

TEST_F(TablesTest, RawFunctionsRefuseNonTables) {
  lua_register(L, "bad", [](lua_State *S) -> int {
    lua_pushnil(S);
    return lua_getn(S, -1);
  });
  // lua_getn raises the error inside a script call, where `run` can catch it.
  EXPECT_EQ(run("bad()"), LUA_ERRRUN);
  EXPECT_NE(last_error().find("table expected"), std::string::npos) << last_error();
}

TEST_F(TablesTest, Getn) {
  // A numeric field `n` wins, even a negative one; otherwise the largest number key with a non-nil
  // value counts. The result is cut to an int (2.7 gives 2), is 0 if there are only negative keys,
  // and stops at the largest int for 1e300.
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
  // A nil key starts the traversal. Each step replaces the key with the next key and value, so the
  // loop pops just the value and leaves the key for the next call.
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    count++;
    sum += lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  // 200 numbers plus 200 strings; assigning nil to the absent `x` adds no entry. Both halves sum
  // to 20100.
  EXPECT_EQ(count, 400);
  EXPECT_EQ(sum, 2 * 200 * 201 / 2);
  // The last lua_next takes the key and pushes nothing, so only the table is left.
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
  // The entry just visited is the position from which the traversal goes on. Although cleared and
  // followed by a collection, it must still lead to the next one, so that n reaches 50 + 50.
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
  // lua_settable consumed the key and value even though a method handled them.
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
  // Puts the old globals below the new table, so lua_setglobals takes the new one and the old one
  // stays at index 1 for restoring.
  lua_insert(L, 1);
  lua_setglobals(L);
  lua_getglobal(L, "x");
  EXPECT_EQ(lua_tonumber(L, -1), 42);
  lua_pop(L, 1);
  lua_setglobals(L);  // back to the original
  lua_getglobal(L, "x");
  EXPECT_TRUE(lua_isnil(L, -1));
}

// A global read or written by one instruction stays right while its node
// moves: the globals grow (rehash), the name is removed and its node taken
// by another name after a collection, and the globals table is replaced.
// setglobal(name, value) and rawsetglobal(name, value) for the scripts below.
static void register_setglobal(lua_State *L) {
  // Goes through lua_setglobal, so a setglobal method can run. A missing value becomes nil, which
  // clears the global.
  lua_register(L, "setglobal", [](lua_State *S) -> int {
    lua_settop(S, 2);
    lua_setglobal(S, lua_tostring(S, 1));
    return 0;
  });
  lua_register(L, "rawsetglobal", [](lua_State *S) -> int {
    lua_settop(S, 2);
    lua_getglobals(S);
    // Moves the globals table below name and value, the layout lua_rawset needs. Writing this way
    // skips the methods, so a setglobal method can store its value without being called again.
    lua_insert(S, 1);
    lua_rawset(S, 1);
    return 0;
  });
}

TEST_F(TablesTest, GlobalAccessFollowsItsNodeAcrossChanges) {
  register_setglobal(L);
  lua_register(L, "collect", [](lua_State *S) -> int {
    lua_setgcthreshold(S, 0);
    return 0;
  });
  lua_register(L, "swapglobals", [](lua_State *S) -> int {
    lua_newtable(S);
    lua_pushstring(S, "g");
    lua_pushstring(S, "other");
    lua_rawset(S, -3);
    // The new table must carry `get` and `put` itself, because scripts look them up there after
    // the swap.
    lua_pushstring(S, "get");
    lua_getglobal(S, "get");
    lua_rawset(S, -3);
    lua_pushstring(S, "put");
    lua_getglobal(S, "put");
    lua_rawset(S, -3);
    lua_setglobals(S);
    return 0;
  });
  // `get` and `put` each hold one global access that is run again after every change. g starts at
  // 1, the 300 increments make it 301, it reads nil after the removal and collection although 300
  // new names were added, and then takes a value again.
  EXPECT_EQ(eval("function get () return g end\n"
                 "function put (v) g = v end\n"
                 "put(1)\n"
                 "local s = get()\n"
                 "for i = 1, 300 do setglobal('n' .. i, i); put(get() + 1) end\n"
                 "s = s .. ' ' .. get()\n"
                 "g = nil\n"
                 "for i = 1, 300 do setglobal('n' .. i, nil) end\n"
                 "collect()\n"
                 "for i = 1, 300 do setglobal('m' .. i, i) end\n"
                 "s = s .. ' ' .. tostr(get())\n"
                 "put('back')\n"
                 "return s .. ' ' .. get()"),
            "1 301 nil back");
  ASSERT_EQ(run("swapglobals()"), 0);
  // The same function must now read the new table; "back" would mean it still used the old one.
  EXPECT_EQ(eval("return get()"), "other");
  EXPECT_EQ(eval("put('new') return get()"), "new");
}

// A global holding a table (or nil kept in its node) is written inline only
// when its tag has no setglobal method.
TEST_F(TablesTest, GlobalWritesKeepSetglobalMethods) {
  register_setglobal(L);
  // The old value decides. put(1) replaces the tagged table, so the method logs "x=1;" and stores
  // 1 raw. put(2) replaces a plain number and logs nothing. y holds an untagged table, so 3 is
  // stored directly, giving "x=1;" .. 2 .. 3.
  EXPECT_EQ(eval("local t = newtag()\n"
                 "log = ''\n"
                 "settagmethod(t, 'setglobal', function (n, old, v) log = log .. n .. '=' .. v .. ';'\n"
                 "  rawsetglobal(n, v) end)\n"
                 "x = settag({}, t)\n"
                 "function put (v) x = v end\n"
                 "put(1)\n"
                 "put(2)\n"
                 "y = {}\n"
                 "y = 3\n"
                 "return log .. x .. y"),
            "x=1;23");
}

// Reads and writes by number at and around the array part's bounds.
TEST_F(TablesTest, NumberKeysAroundTheArrayPart) {
  // The last key is 2^40, whose low 32 bits are zero: cut to 32 bits it would hit t[0] and give
  // "z" instead of nil. Key 5 lies just past the constructor's four items, and 1.5 must not be
  // rounded to a neighbour.
  EXPECT_EQ(eval("local t = {10, 20, 30, 40}\n"
                 "t[0] = 'z'; t[-1] = 'm'; t[1.5] = 'h'; t[5] = 50; t[4] = 44\n"
                 "local s = ''\n"
                 "local keys = {-1, 0, 1, 1.5, 4, 5, 6, 1099511627776}\n"
                 "for i = 1, 8 do s = s .. tostr(t[keys[i]]) .. ' ' end\n"
                 "return s"),
            "m z 10 h 44 50 nil nil ");
}

// entries(t): the number of t's entries and the sum of their values.
static int count_and_sum(lua_State *L) {
  double n = 0, sum = 0;
  lua_pushnil(L);
  // Index 1 must hold the table; the loop leaves the stack as it was, so the two results pushed
  // next are on top.
  while (lua_next(L, 1)) {
    n++;
    sum += lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  lua_pushnumber(L, n);
  lua_pushnumber(L, sum);
  return 2;
}

// String keys whose nodes became tombstones (their entries cleared and
// the key strings collected) are replaced by new keys, and keys written
// again are found once, whatever node they take.
TEST_F(TablesTest, StringKeysReuseTombstones) {
  lua_register(L, "collect", [](lua_State *S) -> int {
    lua_setgcthreshold(S, 0);
    return 0;
  });
  lua_register(L, "entries", count_and_sum);
  // Half of the 48 `a` keys are removed and collected, 24 `b` keys are added, then the `a` keys
  // are written again. That gives 48 + 24 = 72 entries with the sum 2 * 1176 - 300 = 2052. A key
  // stored twice would raise the count.
  EXPECT_EQ(eval("t = {}\n"
                 "for i = 1, 48 do t['a' .. i] = i end\n"
                 "for i = 1, 48, 2 do t['a' .. i] = nil end\n"
                 "collect()\n"
                 "for i = 1, 24 do t['b' .. i] = -i end\n"
                 "for i = 1, 48 do t['a' .. i] = 2 * i end\n"
                 "local n, sum = entries(t)\n"
                 "return n .. ' ' .. sum .. ' ' .. t.a7 .. ' ' .. t.b24"),
            "72 2052 14 -24");
}
