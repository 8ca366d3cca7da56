// Queries, conversions and pushes.
#include <cstring>

#include "helpers.h"
#include "luaext.h"

using ValuesTest = EngineTest;

// LUA_TNONE has a name too, although no value on the stack can have that type.
TEST_F(ValuesTest, TypeNames) {
  struct {
    int t;
    const char *name;
  } cases[] = {{LUA_TNONE, "no value"},    {LUA_TUSERDATA, "userdata"}, {LUA_TNIL, "nil"},
               {LUA_TNUMBER, "number"},    {LUA_TSTRING, "string"},     {LUA_TTABLE, "table"},
               {LUA_TFUNCTION, "function"}};
  for (auto c : cases) EXPECT_STREQ(lua_typename(L, c.t), c.name);
}

TEST_F(ValuesTest, EmptyIndexQueries) {
  // With one value pushed, index 2 lies above the top. The queries below must give neutral answers
  // there instead of failing. Such a slot is not nil: lua_isnull accepts it and lua_isnil does
  // not.
  lua_pushnumber(L, 1);
  EXPECT_EQ(lua_type(L, 2), LUA_TNONE);
  EXPECT_EQ(lua_tag(L, 2), LUA_NOTAG);
  EXPECT_FALSE(lua_isnumber(L, 2));
  EXPECT_FALSE(lua_isstring(L, 2));
  EXPECT_EQ(lua_tonumber(L, 2), 0);
  EXPECT_EQ(lua_tostring(L, 2), nullptr);
  EXPECT_EQ(lua_strlen(L, 2), 0u);
  EXPECT_FALSE(lua_equal(L, 1, 2));
  EXPECT_FALSE(lua_lessthan(L, 1, 2));
  EXPECT_TRUE(lua_isnull(L, 2));
  EXPECT_FALSE(lua_isnil(L, 2));
}

TEST_F(ValuesTest, ConversionsHappenInPlace) {
  lua_pushstring(L, " 10 ");
  // The type has to be read before lua_isnumber, because that query already replaces the string in
  // the slot with the number.
  EXPECT_EQ(lua_type(L, 1), LUA_TSTRING);
  EXPECT_TRUE(lua_isnumber(L, 1));
  EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER);
  EXPECT_EQ(lua_tonumber(L, 1), 10);
  // The sum is slightly more than 0.3 as a double; the conversion to text keeps too few digits to
  // show it.
  lua_pushnumber(L, 0.1 + 0.2);
  EXPECT_STREQ(lua_tostring(L, 2), "0.3");
  EXPECT_EQ(lua_type(L, 2), LUA_TSTRING);
}

TEST_F(ValuesTest, OneLookupReads) {
  // The length is passed because the string holds a zero byte. Slots 1 to 4 are a string, a
  // number, a numeric string and nil; slot 5 stays empty.
  lua_pushlstring(L, "a\0b", 3);
  lua_pushnumber(L, 2.5);
  lua_pushstring(L, " 7 ");
  lua_pushnil(L);
  size_t len = 99;
  // Comparing four bytes for a length of three also covers the zero that ends the string.
  EXPECT_EQ(memcmp(lua_tolstr(L, 1, &len), "a\0b", 4), 0);
  EXPECT_EQ(len, 3u);
  // With four values on the stack, -3 is slot 2. The length pointer may be null.
  EXPECT_STREQ(lua_tolstr(L, -3, NULL), "2.5");
  EXPECT_EQ(lua_type(L, 2), LUA_TSTRING) << "converted in place";
  // The marker 99 shows whether a failed read writes the length.
  len = 99;
  EXPECT_EQ(lua_tolstr(L, 4, &len), nullptr);
  EXPECT_EQ(lua_tolstr(L, 5, &len), nullptr);
  EXPECT_EQ(len, 99u) << "no length for a value that is no string";
  double n = -1;
  EXPECT_EQ(lua_tonumberat(L, 3, &n), 1);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(lua_type(L, 3), LUA_TNUMBER) << "converted in place";
  // Index -4 is slot 1, a string that is no number, and gives 0. An empty slot gives LUA_TNONE
  // instead, both above the top (5) and below the bottom (-5).
  EXPECT_EQ(lua_tonumberat(L, -4, &n), 0) << "a string that is no number";
  EXPECT_EQ(lua_tonumberat(L, 4, &n), 0);
  EXPECT_EQ(lua_tonumberat(L, 5, &n), LUA_TNONE);
  EXPECT_EQ(lua_tonumberat(L, -5, &n), LUA_TNONE);
  EXPECT_EQ(n, 7) << "untouched when there is no number";
}

// A name is looked up through a reference. Here lua_ref takes its value off the stack, and its
// last argument says whether the reference is locked.
TEST_F(ValuesTest, RawGlobalTagReadsByAKeptName) {
  int tag = lua_newtag(L);
  lua_pushstring(L, "handle");
  int name = lua_ref(L, 1);
  lua_pushstring(L, "handle");
  int weak = lua_ref(L, 0);
  lua_pushnumber(L, 1);
  int number = lua_ref(L, 1);
  int x = 0;
  void *u = &x;
  // The pointer starts as &x, so finding null afterwards proves that the call cleared it.
  EXPECT_EQ(lua_rawglobaltag(L, name, &u), LUA_TNIL);
  EXPECT_EQ(u, nullptr) << "no global yet";
  lua_pushusertag(L, &x, tag);
  lua_setglobal(L, "handle");
  EXPECT_EQ(lua_rawglobaltag(L, name, &u), tag);
  EXPECT_EQ(u, &x);
  lua_newtable(L);
  lua_setglobal(L, "handle");
  EXPECT_EQ(lua_rawglobaltag(L, name, &u), LUA_TTABLE);
  EXPECT_EQ(u, nullptr) << "a pointer for a userdata only";
  // A name must be a locked reference to a string. The list holds an unlocked one to the same
  // string, a locked one to a number, and values that stand for no created reference.
  const int notnames[] = {weak, number, -1, LUA_REFNIL, 1 << 20};
  for (int ref : notnames) {
    // The previous pass left the pointer null, so it is set again before each call.
    u = &x;
    EXPECT_EQ(lua_rawglobaltag(L, ref, &u), LUA_NOTAG) << ref;
    EXPECT_EQ(u, nullptr) << ref;
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

// Spaces around a number, hexadecimal and exponents are accepted. Empty or blank text, trailing
// characters and an exponent without digits are not.
TEST_F(ValuesTest, StringToNumberRules) {
  struct {
    const char *s;
    bool ok;
    double n;
  } cases[] = {{"10", true, 10},   {" 10 ", true, 10}, {"\t7\n", true, 7},
               {"0x10", true, 16}, {"1e2", true, 100}, {"", false, 0},
               {"  ", false, 0},   {"5 x", false, 0},  {"1e", false, 0}};
  for (auto c : cases) {
    lua_pushstring(L, c.s);
    EXPECT_EQ(lua_isnumber(L, -1) != 0, c.ok) << c.s;
    if (c.ok) {
      EXPECT_EQ(lua_tonumber(L, -1), c.n) << c.s;
    }
    lua_pop(L, 1);
  }
}

// The expected texts fit sixteen significant digits: 1e15 is written out in full, while 1e16 needs
// seventeen and turns to exponent form. 1e300 * 1e300 overflows to infinity, and 9007199254740993
// has no exact double, so the literal itself is already rounded to the even neighbour.
TEST_F(ValuesTest, NumberFormatting) {
  struct {
    double n;
    const char *text;
  } cases[] = {{100, "100"},
               {1.0 / 3, "0.3333333333333333"},
               {1e15, "1000000000000000"},
               {1e16, "1e+16"},
               {0.1 + 0.2, "0.3"},
               {-0.0, "-0"},
               {1e300 * 1e300, "inf"},
               {0, "0"},
               {-7, "-7"},
               {999999999999999, "999999999999999"},
               {-999999999999999, "-999999999999999"},
               {-1e15, "-1000000000000000"},
               {-2.5, "-2.5"},
               {123456789.25, "123456789.25"},
               {9007199254740993.0, "9007199254740992"}};
  for (auto c : cases) {
    lua_pushnumber(L, c.n);
    EXPECT_STREQ(lua_tostring(L, -1), c.text);
    lua_pop(L, 1);
  }
}

TEST_F(ValuesTest, StringsAreEightBitCleanAndInterned) {
  lua_pushlstring(L, "a\0b", 3);
  lua_pushlstring(L, "a\0b", 3);
  EXPECT_EQ(lua_strlen(L, 1), 3u);
  EXPECT_EQ(memcmp(lua_tostring(L, 1), "a\0b", 4), 0);
  // This compares addresses, not text.
  EXPECT_EQ(lua_tostring(L, 1), lua_tostring(L, 2)) << "equal strings are one object";
  // A null pointer becomes nil through lua_pushstring, but with an explicit length of zero it
  // becomes an empty string.
  lua_pushstring(L, nullptr);
  EXPECT_TRUE(lua_isnil(L, 3));
  lua_pushlstring(L, nullptr, 0);
  EXPECT_EQ(lua_strlen(L, 4), 0u);
}

// No conversion takes place, so 10 and "10" differ. Tables are equal only when they are the same
// object, as slot 5 is a copy of slot 3.
TEST_F(ValuesTest, EqualityIsRaw) {
  lua_pushnumber(L, 10);
  lua_pushstring(L, "10");
  lua_newtable(L);
  lua_newtable(L);
  lua_pushvalue(L, 3);
  EXPECT_FALSE(lua_equal(L, 1, 2));
  EXPECT_FALSE(lua_equal(L, 3, 4));
  EXPECT_TRUE(lua_equal(L, 3, 5));
}

TEST_F(ValuesTest, LessThan) {
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  lua_pushstring(L, "a");
  // The second string is "a" followed by a zero byte. A comparison that stopped at the first zero
  // would find the two equal.
  lua_pushlstring(L, "a\0", 2);
  EXPECT_TRUE(lua_lessthan(L, 1, 2));
  EXPECT_FALSE(lua_lessthan(L, 2, 1));
  EXPECT_TRUE(lua_lessthan(L, 3, 4)) << "a prefix is smaller";
  // The failing comparison runs inside a registered function, so that its error ends a protected
  // run and not the test.
  lua_register(L, "cmp", [](lua_State *S) -> int {
    lua_pushnumber(S, 1);
    lua_pushnil(S);
    lua_pushnumber(S, 7);  // the reference named the top slots; the operands count
    lua_lessthan(S, 1, 2);
    return 0;
  });
  EXPECT_EQ(run("cmp()"), LUA_ERRRUN);
  EXPECT_EQ(last_error(), "attempt to compare number with nil");
}

TEST_F(ValuesTest, FunctionsAndPointers) {
  lua_CFunction f = [](lua_State *) -> int { return 0; };
  lua_pushcfunction(L, f);
  lua_pushcfunction(L, f);
  EXPECT_TRUE(lua_iscfunction(L, 1));
  EXPECT_EQ(lua_tocfunction(L, 1), f);
  EXPECT_FALSE(lua_equal(L, 1, 2)) << "each push makes a new function";
  EXPECT_NE(lua_topointer(L, 1), nullptr);
  EXPECT_EQ(lua_tag(L, 1), LUA_TFUNCTION);
  // The chunk's result stays on the stack as slot 3.
  run("return function() end");
  EXPECT_FALSE(lua_iscfunction(L, 3));
  EXPECT_EQ(lua_tag(L, 3), LUA_TFUNCTION) << "Lua and C functions share tag 5";
  lua_pushnumber(L, 1);
  EXPECT_EQ(lua_topointer(L, 4), nullptr);
}

TEST_F(ValuesTest, ClosureUpvaluesFollowTheArguments) {
  lua_pushnumber(L, 100);
  lua_pushnumber(L, 200);
  lua_pushcclosure(
      L,
      [](lua_State *S) -> int {
        // Upvalues are on top of the arguments in the order they were pushed. For up(1, 2, 3) the
        // stack holds 3 + 2 = 5 values, so the result is 5 * 1000 + 100 + 200 / 100 = 5102.
        lua_pushnumber(S, lua_gettop(S) * 1000 + lua_tonumber(S, -2) + lua_tonumber(S, -1) / 100);
        return 1;
      },
      2);
  // Both upvalues were taken off the stack and only the closure remains.
  EXPECT_EQ(lua_gettop(L), 1);
  lua_setglobal(L, "up");
  EXPECT_EQ(eval("return up(1, 2, 3)"), "5102");
}
