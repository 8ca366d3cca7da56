// Type registry and type tests.
#include <cstring>
#include <string>
#include <thread>

#include "lib_fixture.h"

namespace {

// Registers Point before each test, so point and cpoint hold the tags that the tests compare with.
// The ints in objects only lend their addresses to userdata.
class TypeTest : public LibTest {
 protected:
  int point = 0, cpoint = 0;
  int objects[2] = {0, 0};

  void SetUp() override {
    LibTest::SetUp();
    gribo_usertype(L, "Point");
    point = gribo_tag(L, "Point");
    cpoint = gribo_tag(L, "const Point");
  }
  // Each call pushes the same address, so only the tag tells two pushed objects apart. Returns the
  // stack index of the new userdata.
  int pushobject(int tag) {
    lua_pushusertag(L, &objects[0], tag);
    return lua_gettop(L);
  }
};

TEST_F(TypeTest, OpeningTwiceChangesNothing) {
  griboI_getregistry(L, GRIBO_REG_FOREACH);
  lua_getglobal(L, "foreach");
  EXPECT_TRUE(lua_equal(L, -1, -2));
  lua_settop(L, 0);

  int bool_tag = gribo_tag(L, "bool");
  // With the global gone, a second open that stored foreach again would find nil, and the last
  // check would fail.
  run("foreach = nil");
  EXPECT_EQ(1, gribo_open(L));
  EXPECT_EQ(bool_tag, gribo_tag(L, "bool"));
  griboI_getregistry(L, GRIBO_REG_FOREACH);
  EXPECT_TRUE(lua_isfunction(L, -1)) << "kept the foreach of the first open";
}

TEST_F(TypeTest, NamesOfBasicAndGenericTags) {
  struct {
    const char *name;
    int tag;
  } basic[] = {{"userdata", LUA_TUSERDATA}, {"nil", LUA_TNIL},     {"number", LUA_TNUMBER},
               {"string", LUA_TSTRING},     {"table", LUA_TTABLE}, {"function", LUA_TFUNCTION}};
  for (auto &b : basic) EXPECT_EQ(b.tag, gribo_tag(L, b.name)) << b.name;

  struct {
    const char *key;
    const char *name;
  } generic[] = {{GRIBO_TAG_GLOBAL, "generic variable"},   {GRIBO_TAG_MODULE, "generic module"},
                 {GRIBO_TAG_CLASS, "generic class"},       {GRIBO_TAG_INDIRECT, "generic indirect"},
                 {GRIBO_TAG_INSTANCE, "generic instance"}, {GRIBO_TAG_LINSTANCE, "generic lua instance"}};
  for (auto &g : generic) {
    int tag = griboI_gettag(L, g.key);
    // lua_newtag counts upwards, so a larger tag than bool's means that the generic names got tags
    // of their own, made after the basic ones.
    EXPECT_GT(tag, gribo_tag(L, "bool")) << g.key;
    EXPECT_EQ(tag, gribo_tag(L, g.name)) << g.name;
  }
  // 0 stands for an unknown name, and it is also the value of LUA_TUSERDATA in Lua 4.
  // UserdataTestAcceptsEveryTag shows what follows from that.
  EXPECT_EQ(0, gribo_tag(L, "never registered"));
  EXPECT_STREQ("[no object]", gribo_type(L, 1));
  lua_pushnumber(L, 1);
  EXPECT_STREQ("number", gribo_type(L, 1));
  // 0 is no stack position, yet it must be answered like an absent argument and not read.
  EXPECT_STREQ("[no object]", gribo_type(L, 0));
}

TEST_F(TypeTest, UserTypeRegisteredOnceWithConstVariant) {
  EXPECT_NE(0, point);
  // The const variant takes the tag right after the plain one; the thread test below relies on
  // this distance.
  EXPECT_EQ(point + 1, cpoint);
  gribo_usertype(L, "Point");
  EXPECT_EQ(point, gribo_tag(L, "Point"));
  EXPECT_EQ(cpoint, gribo_tag(L, "const Point"));
  // lua_newtag hands out the next unused tag, so cpoint + 1 proves that no tag was made since
  // SetUp.
  EXPECT_EQ(cpoint + 1, lua_newtag(L)) << "second registration created tags";
  pushobject(cpoint);
  EXPECT_STREQ("const Point", gribo_type(L, -1));
}

// def is the flag given to gribo_istype: with 1 an absent number passes, with 0 it fails as "[no
// object]". Rows that pass leave provided at nullptr, as it is compared only after a failure.
struct IsTypeCase {
  const char *value;  // Lua expression; nullptr: absent argument
  const char *type;   // expected type name
  int def;
  bool pass;
  const char *provided;  // recorded on failure
};

TEST_F(TypeTest, OneArgument) {
  // A nil passes as string, userdata or bool even without a default, but not as number, table or
  // function. Numbers and strings stand in for each other as far as Lua converts them: '12' is a
  // number, 'abc' is not.
  const IsTypeCase cases[] = {
      {"nil", "number", 0, false, "nil"},           {"nil", "table", 0, false, "nil"},
      {"nil", "function", 0, false, "nil"},         {"nil", "string", 0, true, nullptr},
      {"nil", "userdata", 0, true, nullptr},        {"nil", "bool", 0, true, nullptr},
      {"nil", "Point", 1, true, nullptr},           {nullptr, "number", 1, true, nullptr},
      {nullptr, "number", 0, false, "[no object]"}, {nullptr, "string", 0, false, "[no object]"},
      {"12", "string", 0, true, nullptr},           {"'12'", "number", 0, true, nullptr},
      {"'abc'", "number", 0, false, "string"},      {"{}", "string", 0, false, "table"},
      {"print", "function", 0, true, nullptr},      {"3", "bool", 0, true, nullptr},
      {"'1'", "bool", 0, false, "string"},          {"{}", "Point", 0, false, "table"},
      {"5", "Point", 0, false, "number"},
  };
  for (const auto &c : cases) {
    lua_settop(L, 0);
    lua_pushnumber(L, 0);  // the tested argument is position 2
    // With nullptr nothing is pushed, so position 2 lies above the top and counts as absent, which
    // differs from a nil there.
    if (c.value) push(c.value);
    // Fills the error record with known values. A pass must leave "before" in place, and a failure
    // must replace all three, the position 9 becoming 2.
    griboI_eh_set(L, 9, "before", "before");
    std::string label = std::string(c.value ? c.value : "absent") + " as " + c.type;
    EXPECT_EQ(c.pass ? 1 : 0, gribo_istype(L, 2, gribo_tag(L, c.type), c.def)) << label;
    if (c.pass) {
      EXPECT_EQ("before", provided()) << label << ": a pass changed the record";
    } else {
      EXPECT_EQ(c.provided, provided()) << label;
      EXPECT_EQ(c.type, expected()) << label;
      EXPECT_EQ("2", registry(GRIBO_REG_ERR_NARG)) << label;
    }
  }
}

TEST_F(TypeTest, UserdataTestAcceptsEveryTag) {
  for (int tag : {LUA_TUSERDATA, point, cpoint}) {
    lua_settop(L, 0);
    pushobject(tag);
    EXPECT_EQ(1, gribo_istype(L, 1, LUA_TUSERDATA, 0)) << tag;
    // The unknown name yields tag 0, the same as LUA_TUSERDATA, so a mistyped type name accepts
    // every userdata tried here.
    EXPECT_EQ(1, gribo_istype(L, 1, gribo_tag(L, "no such type"), 0)) << tag;
  }
}

// Const may be added but not dropped: a Point passes as const Point, while a const Point is
// refused where Point is wanted.
TEST_F(TypeTest, ConstObjects) {
  pushobject(point);
  EXPECT_EQ(1, gribo_istype(L, 1, cpoint, 0));
  lua_settop(L, 0);
  pushobject(cpoint);
  EXPECT_EQ(0, gribo_istype(L, 1, point, 0));
  EXPECT_EQ("const Point", provided());
  EXPECT_EQ("Point", expected());
}

TEST_F(TypeTest, ClassHierarchy) {
  for (const char *t : {"Shape", "Rect", "Square", "Other"}) gribo_usertype(L, t);
  gribo_cclass(L, "Shape", "");
  gribo_cclass(L, "Rect", "Shape");
  gribo_cclass(L, "Square", "Rect");
  // Only direct parents are registered above, so Square as Shape has to be found by way of Rect.
  // The walk goes from object to base, never back, and a const object matches only const bases.
  struct {
    const char *object;
    const char *type;
    bool pass;
  } cases[] = {
      {"Square", "Rect", true},
      {"Square", "Shape", true},
      {"Square", "const Rect", true},
      {"Square", "const Shape", true},
      {"const Square", "const Shape", true},
      {"const Square", "Shape", false},
      {"Shape", "Square", false},
      {"Square", "Other", false},
      {"Rect", "Rect", true},
  };
  for (auto &c : cases) {
    lua_settop(L, 0);
    pushobject(gribo_tag(L, c.object));
    EXPECT_EQ(c.pass ? 1 : 0, gribo_istype(L, 1, gribo_tag(L, c.type), 0)) << c.object << " as " << c.type;
  }
}

TEST_F(TypeTest, ModuleAndClassTablesPassTableTest) {
  gribo_module(L, "geo");
  gribo_cclass(L, "Point", "");
  gribo_globalarray(L, "grid", griboI_const_array, nullptr);
  // Module and class tables carry tags of their own and still pass as plain tables. The value
  // behind grid has a tag without a known name and is refused.
  struct {
    const char *global;
    bool pass;
    const char *type;
  } cases[] = {
      {"geo", true, "generic module"},
      {"Point", true, "class Point"},
      {"grid", false, "[undefined]"},
  };
  for (auto &c : cases) {
    lua_settop(L, 0);
    // Calling rawget on the table of globals reads the stored value itself. lua_getglobal could
    // run a tag method and deliver something else.
    lua_getglobal(L, "rawget");
    lua_getglobals(L);
    lua_pushstring(L, c.global);
    // The call replaces the function and both arguments by one result, which therefore sits at
    // position 1.
    lua_rawcall(L, 2, 1);
    EXPECT_STREQ(c.type, gribo_type(L, 1)) << c.global;
    EXPECT_EQ(c.pass ? 1 : 0, gribo_istype(L, 1, LUA_TTABLE, 0)) << c.global;
  }
}

TEST_F(TypeTest, ArrayElements) {
  int t = push("{1, 2, 'x'}");
  int top = lua_gettop(L);
  // Elements 1 and 2 pass and the third is a string, so the record names the type of the failing
  // element and the expected text gives the dimension.
  EXPECT_EQ(0, gribo_arrayistype(L, t, LUA_TNUMBER, 3, 0));
  EXPECT_EQ("array of string", provided());
  EXPECT_EQ("array of number (dimension=3)", expected());
  // The elements read for the test must be popped again, after a failure as well as after a pass.
  EXPECT_EQ(top, lua_gettop(L));

  t = push("{1, 2}");
  top = lua_gettop(L);
  // Element 3 is missing. The default flag lets it pass; without the flag it is read as nil and
  // refused as a number.
  EXPECT_EQ(1, gribo_arrayistype(L, t, LUA_TNUMBER, 3, 1));
  EXPECT_EQ(0, gribo_arrayistype(L, t, LUA_TNUMBER, 3, 0));
  EXPECT_EQ("array of nil", provided());
  // Dimensions of 0 and -1 pass without the default flag.
  EXPECT_EQ(1, gribo_arrayistype(L, t, LUA_TNUMBER, 0, 0));
  EXPECT_EQ(1, gribo_arrayistype(L, t, LUA_TNUMBER, -1, 0));
  EXPECT_EQ(top, lua_gettop(L));
}

TEST_F(TypeTest, ArrayTextsAreCutToTheirBuffers) {
  // The const name has 6 + 8180 = 8186 characters, below the limit of 8192. The array text would
  // need 9 + 8180 + 14 = 8203 and is cut to 8191 plus the closing zero, so it ends in " (".
  std::string longname(8180, 'T');  // "const " fits, the array text does not
  gribo_usertype(L, longname.c_str());
  int t = push("{1}");
  EXPECT_EQ(0, gribo_arrayistype(L, t, gribo_tag(L, longname.c_str()), 1, 0));
  std::string e = expected();
  EXPECT_EQ(8191u, e.size());
  EXPECT_EQ(("array of " + longname + " (dimension=1)").substr(0, 8191), e);
  EXPECT_EQ("array of number", provided());
}

TEST_F(TypeTest, EndOfArguments) {
  push("1");
  push("2");
  // With two arguments position 3 is empty and passes; the third push fills it and turns the same
  // call into a failure.
  EXPECT_EQ(1, gribo_isnoobj(L, 3));
  push("'three'");
  EXPECT_EQ(0, gribo_isnoobj(L, 3));
  EXPECT_EQ("string", provided());
  EXPECT_EQ("[no object]", expected());
}

// Only a tag with a registered name counts as a user type. Position 1 has the plain userdata tag,
// 3 a fresh tag without a name, 4 is a table and 5 is absent.
TEST_F(TypeTest, IsUserType) {
  lua_pushusertag(L, &objects[0], LUA_TUSERDATA);
  pushobject(point);
  lua_pushusertag(L, &objects[1], lua_newtag(L));
  push("{}");
  EXPECT_EQ(0, griboI_tt_isusertype(L, 1));
  EXPECT_EQ(1, griboI_tt_isusertype(L, 2));
  EXPECT_EQ(0, griboI_tt_isusertype(L, 3));
  EXPECT_EQ(0, griboI_tt_isusertype(L, 4));
  EXPECT_EQ(0, griboI_tt_isusertype(L, 5));
}

TEST(TypeConcat, JoinsAndStopsBeforeOverrunning) {
  EXPECT_STREQ("const Point", griboI_tt_concat("const ", "Point"));
  // 4096 + 4095 = 8191 is the longest result that fits with its closing zero. One character more
  // trips the assertion.
  std::string a(4096, 'a'), b(4095, 'b');
  EXPECT_EQ(8191u, strlen(griboI_tt_concat(a.c_str(), b.c_str())));
  std::string c(4096, 'c');
  // The statement runs in a child process, so the abort does not end the test run. The second text
  // is a regular expression, hence the escaped brackets and plus signs.
  EXPECT_DEATH(griboI_tt_concat(a.c_str(), c.c_str()), "strlen\\(s1\\)\\+strlen\\(s2\\)<8192");
}

}  // namespace

namespace {

TEST_F(TypeTest, ObjectTestsRefuseNil) {
  lua_pushnil(L);
  pushobject(point);
  // The default flag covers an absent argument only; a nil that was passed is refused in spite of
  // it.
  EXPECT_EQ(0, gribo_isobject(L, 1, point, 1));
  EXPECT_EQ("nil", provided());
  EXPECT_EQ("Point", expected());
  EXPECT_EQ(1, gribo_isobject(L, 2, point, 0));
  EXPECT_EQ(1, gribo_isobject(L, 3, point, 1)) << "absent with a default";
  EXPECT_EQ(0, gribo_isobject(L, 3, point, 0));
  EXPECT_EQ("[no object]", provided());

  lua_settop(L, 0);
  int t = push("{}");
  pushobject(point);
  lua_pushnumber(L, 1);
  // lua_settable pops key and value, so a copy is stored and the object itself stays at position
  // 2.
  lua_pushvalue(L, 2);
  lua_settable(L, t);  // t = {object}
  EXPECT_EQ(1, gribo_arrayisobject(L, t, point, 1, 0));
  EXPECT_EQ(0, gribo_arrayisobject(L, t, point, 2, 0));
  EXPECT_EQ("array of nil", provided());
  // Unlike a nil argument, a nil element does pass once the default flag is set.
  EXPECT_EQ(1, gribo_arrayisobject(L, t, point, 2, 1));
  EXPECT_EQ(1, gribo_arrayistype(L, t, point, 2, 0)) << "the plain test lets nil pass";
}

// Tags by name through the cache agree with the registry, whatever states
// were opened, closed or used before, in one thread or several.
TEST_F(TypeTest, TagCacheFollowsEachState) {
  lua_State *other = open_shifted(3);
  // With equal tags, an answer cached for the wrong state would go unnoticed below.
  ASSERT_NE(gribo_tag(L, "Point"), gribo_tag(other, "Point"));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(point, gribo_tag(L, "Point"));
    EXPECT_EQ(registered_tag(other, "Point"), gribo_tag(other, "Point"));
  }
  // states closed and opened again, with the library's blocks elsewhere
  for (int shift = 1; shift < 8; shift++) {
    // Closing first lets the new state reuse the memory of the old one. An entry recognised by the
    // state's address alone could then return a tag of the closed state.
    lua_close(other);
    other = open_shifted(shift);
    EXPECT_EQ(registered_tag(other, "Point"), gribo_tag(other, "Point")) << shift;
    EXPECT_EQ(registered_tag(other, "const Point"), gribo_tag(other, "const Point")) << shift;
  }
  lua_close(other);
  EXPECT_EQ(point, gribo_tag(L, "Point"));
}

TEST_F(TypeTest, TagCacheNamesAndRegistrations) {
  // A cache that compared only the address of the name would answer point after the strcpy. The
  // array leaves room for the longer name.
  char name[32] = "Point";
  EXPECT_EQ(point, gribo_tag(L, name));
  strcpy(name, "const Point");  // the same buffer with another name
  EXPECT_EQ(cpoint, gribo_tag(L, name));
  EXPECT_EQ(0, gribo_tag(L, "Later"));  // unknown names are not cached
  gribo_usertype(L, "Later");
  EXPECT_NE(0, gribo_tag(L, "Later"));
  EXPECT_EQ(registered_tag(L, "Later"), gribo_tag(L, "Later"));
  int again = lua_newtag(L);  // a name registered again takes its new tag
  griboI_tt_register(L, again, "Later");
  EXPECT_EQ(again, gribo_tag(L, "Later"));
  const std::string longname(100, 'n');  // too long to be cached
  gribo_usertype(L, longname.c_str());
  EXPECT_EQ(registered_tag(L, longname.c_str()), gribo_tag(L, longname.c_str()));
}

TEST(TagCacheThreads, EachThreadWithItsOwnStates) {
  // Each thread writes only to its own flag and checks nothing through the test macros. The first
  // uses shifts 0 to 2 and the second 5 to 7, so the states of the two are set up differently.
  auto work = [](int shift, bool *agreed) {
    *agreed = true;
    for (int round = 0; round < 20; round++) {
      lua_State *S = open_shifted(shift + round % 3);
      int want = registered_tag(S, "Point");
      for (int i = 0; i < 2000; i++)
        if (gribo_tag(S, "Point") != want || gribo_tag(S, "const Point") != want + 1) *agreed = false;
      lua_close(S);
    }
  };
  bool agreed[2];
  std::thread a(work, 0, &agreed[0]), b(work, 5, &agreed[1]);
  // Both threads must have ended before the flags are read, and before the array goes out of
  // scope.
  a.join();
  b.join();
  EXPECT_TRUE(agreed[0]);
  EXPECT_TRUE(agreed[1]);
}

}  // namespace
