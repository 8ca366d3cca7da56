// Reading arguments and table elements, pushing results and elements.
#include <string>

#include "lib_fixture.h"

namespace {

using ValueTest = LibTest;

// The default stands for an absent argument, not for an unsuitable one: 'abc' at position 2 reads
// as the number 0, not as 7.
TEST_F(ValueTest, Arguments) {
  push("'10'");
  push("'abc'");
  EXPECT_EQ(10, gribo_getnumber(L, 1, 7));
  EXPECT_EQ(0, gribo_getnumber(L, 2, 7));
  EXPECT_EQ(7, gribo_getnumber(L, 3, 7));
  EXPECT_STREQ("dflt", gribo_getstring(L, 3, "dflt"));
  // A value argument is returned as its stack position, here 2, or as the default when nothing is
  // there.
  EXPECT_EQ(2, gribo_getvalue(L, 2, 0));
  EXPECT_EQ(5, gribo_getvalue(L, 3, 5));

  lua_settop(L, 0);
  push("12");
  EXPECT_STREQ("12", gribo_getstring(L, 1, nullptr));
  EXPECT_EQ(LUA_TSTRING, lua_type(L, 1)) << "converted in its slot";
  push("{}");
  // A table is present but has no string form, so the result is null and the default is not used.
  EXPECT_EQ(nullptr, gribo_getstring(L, 2, "dflt"));
  EXPECT_EQ(nullptr, gribo_getuserdata(L, 2, &L));
  int x;
  lua_pushusertag(L, &x, gribo_tag(L, "bool"));
  EXPECT_EQ(&x, gribo_getuserdata(L, 3, nullptr));
  EXPECT_EQ(&x, gribo_getusertype(L, 3, nullptr));
  EXPECT_EQ(&x, gribo_getusertype(L, 4, &x));
}

// A null value leaves position 1 empty, the one case where def decides. Otherwise a nonzero number
// is true, so 0.5 gives 1, while 'abc', a table and nil give 0 even with a default of 1.
TEST_F(ValueTest, Bool) {
  struct {
    const char *value;
    int def;
    int want;
  } cases[] = {
      {nullptr, 1, 1}, {nullptr, 0, 0}, {"nil", 1, 0},   {"0", 1, 0},
      {"2", 0, 1},     {"0.5", 0, 1},   {"'abc'", 1, 0}, {"{}", 1, 0},
  };
  for (auto &c : cases) {
    lua_settop(L, 0);
    if (c.value) push(c.value);
    EXPECT_EQ(c.want, gribo_getbool(L, 1, c.def)) << (c.value ? c.value : "absent");
  }
}

TEST_F(ValueTest, Pushes) {
  gribo_usertype(L, "Point");
  int point = gribo_tag(L, "Point"), cpoint = gribo_tag(L, "const Point");
  int object;
  gribo_pushbool(L, 0);                    // 1
  gribo_pushbool(L, 5);                    // 2
  gribo_pushvalue(L, 0);                   // 3
  gribo_pushstring(L, nullptr);            // 4
  gribo_pushusertype(L, nullptr, point);   // 5
  gribo_pushuserdata(L, nullptr);          // 6
  gribo_pushstring(L, "text");             // 7
  gribo_pushvalue(L, 7);                   // 8
  gribo_pushusertype(L, &object, point);   // 9
  gribo_pushusertype(L, &object, point);   // 10
  gribo_pushusertype(L, &object, cpoint);  // 11
  gribo_pushuserdata(L, &object);          // 12
  // Each push must leave exactly one value, null and 0 included, or the numbered positions used
  // below would name other values.
  ASSERT_EQ(12, lua_gettop(L));
  for (int i : {1, 3, 4, 5, 6}) EXPECT_TRUE(lua_isnil(L, i)) << i;
  // A true value is pushed as the number given, not reduced to 1.
  EXPECT_EQ(5, lua_tonumber(L, 2));
  EXPECT_STREQ("text", lua_tostring(L, 8));
  // The same address under the same tag compares equal; under the const tag it is a different
  // value.
  EXPECT_TRUE(lua_equal(L, 9, 10));
  EXPECT_FALSE(lua_equal(L, 9, 11));
  EXPECT_EQ(cpoint, lua_tag(L, 11));
  EXPECT_EQ(LUA_TUSERDATA, lua_tag(L, 12));
}

TEST_F(ValueTest, TableElements) {
  int t = push("{1.5, 'x', nil, 3}");
  // The element accessors must leave the stack as they found it; top is compared after the reads
  // and again after the writes.
  int top = lua_gettop(L);
  EXPECT_EQ(1.5, gribo_getfieldnumber(L, t, 1, 9));
  EXPECT_EQ(9, gribo_getfieldnumber(L, t, 3, 9));
  EXPECT_STREQ("x", gribo_getfieldstring(L, t, 2, nullptr));
  EXPECT_STREQ("dflt", gribo_getfieldstring(L, t, 3, "dflt"));
  EXPECT_EQ(&t, gribo_getfielduserdata(L, t, 3, &t));
  EXPECT_EQ(&t, gribo_getfieldusertype(L, t, 3, &t));
  // Element 1 is a number: present but not an object, so null comes back and not the default.
  EXPECT_EQ(nullptr, gribo_getfieldusertype(L, t, 1, &t));
  EXPECT_EQ(1, gribo_getfieldbool(L, t, 1, 0));
  EXPECT_EQ(0, gribo_getfieldbool(L, t, 3, 1)) << "a missing element is false";
  EXPECT_EQ(7, gribo_getfieldvalue(L, t, 3, 7));
  EXPECT_EQ(top, lua_gettop(L));

  // A null string and a false bool are both stored as nil, which removes elements 2 and 1.
  gribo_pushfieldstring(L, t, 2, nullptr);
  gribo_pushfieldbool(L, t, 1, 0);
  gribo_pushfieldnumber(L, t, 5, 2.5);
  gribo_pushfieldbool(L, t, 6, 3);
  EXPECT_EQ(top, lua_gettop(L));
  lua_setglobal(L, "t");
  EXPECT_EQ("nil nil 3 2.5 3", text("tostring(t[1])..' '..tostring(t[2])..' '..t[4]..' '..t[5]..' '..t[6]"));
}

TEST_F(ValueTest, ValueElementsDesignateTheElement) {
  int t = push("{'a', {}, nil}");
  int first = gribo_getfieldvalue(L, t, 1, 0);
  int second = gribo_getfieldvalue(L, t, 2, 0);
  EXPECT_NE(t, first);
  EXPECT_STREQ("a", lua_tostring(L, first));
  EXPECT_TRUE(lua_istable(L, second));
  EXPECT_EQ(0, gribo_getfieldvalue(L, t, 3, 0));
  // written back, the values land in their new places
  gribo_pushfieldvalue(L, t, 3, first);
  // Position 0 stands for no value, so element 1 becomes nil.
  gribo_pushfieldvalue(L, t, 1, 0);
  lua_pushvalue(L, t);
  lua_setglobal(L, "t");
  EXPECT_EQ("nil a", text("tostring(t[1])..' '..t[3]"));
}

TEST_F(ValueTest, NumberElementReadAsStringOutlivesCollection) {
  int t = push("{42, 43}");
  const char *a = gribo_getfieldstring(L, t, 1, nullptr);
  const char *b = gribo_getfieldstring(L, t, 2, nullptr);
  // A threshold of 0 forces a collection at once. The strings made in between are there to reuse
  // memory that the first collection may have freed, so that a lost "42" would not survive by
  // luck.
  lua_setgcthreshold(L, 0);
  run("local s = {} for i = 1, 1000 do s[i] = 'garbage'..i end");
  lua_setgcthreshold(L, 0);
  EXPECT_STREQ("42", a);
  EXPECT_STREQ("43", b);
  lua_rawgeti(L, t, 1);
  EXPECT_EQ(LUA_TNUMBER, lua_type(L, -1)) << "the table is not changed";
}

}  // namespace
