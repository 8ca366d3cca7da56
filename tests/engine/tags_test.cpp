// Tags, tag methods and userdata.
#include "helpers.h"

using TagsTest = EngineTest;

// Runs f in a protected call and returns the error message ("" on success).
static std::string error_of(lua_State *L, lua_CFunction f) {
  // Messages left by an earlier call are dropped first, so that the last entry read below can come
  // only from this call.
  handled.clear();
  lua_pushcfunction(L, f);
  int st = lua_call(L, 0, 0);
  // A failure that recorded no message gives "?", which keeps it apart from success (the empty
  // string) and from the texts the tests expect.
  return st == 0 ? "" : (handled.empty() ? "?" : handled.back());
}

// Numbers are handed out in order and cloning a tag uses up a number too: 6, 7, then 8 for the
// clone of 6. Other tests write 6 for the first new tag and depend on this start.
TEST_F(TagsTest, NewtagNumbering) {
  EXPECT_EQ(lua_newtag(L), 6);
  EXPECT_EQ(lua_newtag(L), 7);
  EXPECT_EQ(lua_clonetag(L, 6), 8);
}

// Each lambda makes one faulty API call and runs under error_of. The lambdas cannot capture if
// they are to convert to lua_CFunction, so the tag is written as a literal 6, which is valid only
// because of the lua_newtag call that comes first.
TEST_F(TagsTest, SettagmethodChecks) {
  lua_newtag(L);  // 6
  struct {
    lua_CFunction f;
    const char *message;
  } cases[] = {
      {[](lua_State *S) -> int {
         // The value to install goes on the stack before the call. Nil is acceptable as a method,
         // so the event name is the one thing wrong here.
         lua_pushnil(S);
         lua_settagmethod(S, 6, "le");
         return 0;
       },
       "event `le' is deprecated"},
      {[](lua_State *S) -> int {
         lua_pushnil(S);
         lua_settagmethod(S, 4, "gc");
         return 0;
       },
       "event `gc' for tables is deprecated"},
      {[](lua_State *S) -> int {
         lua_pushnil(S);
         lua_settagmethod(S, 6, "foo");
         return 0;
       },
       "`foo' is not a valid event name"},
      {[](lua_State *S) -> int {
         lua_pushnil(S);
         // Only one tag was created in this state, so 99 names none.
         lua_settagmethod(S, 99, "add");
         return 0;
       },
       "99 is not a valid tag"},
      {[](lua_State *S) -> int {
         lua_pushnil(S);
         // Tag 4 is the default tag of tables. The same event is accepted for a tag made by
         // newtag, as the growth test at the end of this group shows.
         lua_settagmethod(S, 4, "gettable");
         return 0;
       },
       "cannot change `gettable' tag method for type `table' with default tag"},
      {[](lua_State *S) -> int {
         lua_pushnil(S);
         lua_settagmethod(S, 2, "add");
         return 0;
       },
       "cannot change `add' tag method for type `number'"},
      {[](lua_State *S) -> int {
         lua_pushnil(S);
         lua_settagmethod(S, 0, "gc");
         return 0;
       },
       "cannot change `gc' tag method for type `userdata' with default tag"},
      {[](lua_State *S) -> int {
         // Tag and event are both valid here, which leaves the number on the stack as the only
         // fault.
         lua_pushnumber(S, 1);
         lua_settagmethod(S, 6, "add");
         return 0;
       },
       "tag method must be a function (or nil)"},
      {[](lua_State *S) -> int {
         lua_pushnumber(S, 1);
         // Two things are wrong: tag 4 is built in and the value is a number. The expected message
         // shows that the tag is checked first; the next case uses the valid tag 6 to reach the
         // complaint about the value.
         lua_settag(S, 4);
         return 0;
       },
       "tag 4 was not created by `newtag'"},
      {[](lua_State *S) -> int {
         lua_pushnumber(S, 1);
         lua_settag(S, 6);
         return 0;
       },
       "cannot change the tag of a number"},
      {[](lua_State *S) -> int {
         // Tag 3 exists but is built in and not for userdata, while 999 in the next case was never
         // created; both get the same message.
         lua_pushusertag(S, nullptr, 3);
         return 0;
       },
       "invalid tag for a userdata (3)"},
      {[](lua_State *S) -> int {
         lua_pushusertag(S, nullptr, 999);
         return 0;
       },
       "invalid tag for a userdata (999)"},
      {[](lua_State *S) -> int {
         // The target tag comes first and the source second, so the message is about the target.
         lua_copytagmethods(S, 99, 0);
         return 0;
       },
       "99 is not a valid tag"},
      {[](lua_State *S) -> int {
         // Reading a deprecated event fails like setting one. No value is pushed, since this call
         // takes none.
         lua_gettagmethod(S, 6, "ge");
         return 0;
       },
       "event `ge' is deprecated"},
  };
  // A call that wrongly succeeds gives the empty string, which matches no expected message.
  for (auto c : cases) EXPECT_EQ(error_of(L, c.f), c.message);
}

TEST_F(TagsTest, SettagmethodPopsAndGettagmethodPushes) {
  int t = lua_newtag(L);
  lua_pushcfunction(L, [](lua_State *) -> int { return 0; });
  lua_settagmethod(L, t, "add");
  EXPECT_EQ(lua_gettop(L), 0);
  lua_gettagmethod(L, t, "add");
  EXPECT_TRUE(lua_iscfunction(L, 1));
  // Setting a method for an event the tag refuses is an error, but asking for one is not.
  lua_gettagmethod(L, LUA_TNUMBER, "index");
  EXPECT_TRUE(lua_isnil(L, 2)) << "an event the tag does not accept reads as nil";
  // The stack is emptied so that the copied method lands at index 1.
  lua_settop(L, 0);
  int u = lua_newtag(L);
  EXPECT_EQ(lua_copytagmethods(L, u, t), u);
  lua_gettagmethod(L, u, "add");
  EXPECT_TRUE(lua_iscfunction(L, 1));
  // Setting nil removes the method from t. The tag u keeps its own copy until the second copy
  // overwrites it with the empty entry.
  lua_pushnil(L);
  lua_settagmethod(L, t, "add");
  lua_copytagmethods(L, u, t);
  lua_gettagmethod(L, u, "add");
  EXPECT_TRUE(lua_isnil(L, -1)) << "empty entries are copied too";
}

// The pushes fill slots 1 to 5, and the checks refer to them by number. Address and tag together
// decide identity: slots 1 and 2 agree in both, slot 3 differs in its tag.
TEST_F(TagsTest, UserdataIdentity) {
  int t1 = lua_newtag(L), t2 = lua_newtag(L);
  int x, y;
  lua_pushusertag(L, &x, t1);
  lua_pushusertag(L, &x, t1);
  lua_pushusertag(L, &x, t2);
  lua_pushusertag(L, &y, LUA_ANYTAG);
  // Two boxes for &x are alive, one per tag. The test accepts either, so the choice between them
  // is not fixed here.
  lua_pushusertag(L, &x, LUA_ANYTAG);
  EXPECT_TRUE(lua_equal(L, 1, 2));
  EXPECT_FALSE(lua_equal(L, 1, 3));
  EXPECT_EQ(lua_tag(L, 4), 0) << "ANYTAG without a live box makes tag 0";
  EXPECT_EQ(lua_touserdata(L, 5), &x);
  EXPECT_TRUE(lua_equal(L, 5, 1) || lua_equal(L, 5, 3));
  // lua_settag works on the top value, so a copy of slot 1 is pushed, retagged and popped. Slot 1
  // then shows the new tag because both slots refer to one box.
  lua_pushvalue(L, 1);
  lua_settag(L, t2 + 0);
  lua_pop(L, 1);
  EXPECT_EQ(lua_tag(L, 1), t2) << "retagging changes the box itself";
  EXPECT_EQ(lua_touserdata(L, 1), &x);
  lua_pushuserdata(L, nullptr);
  EXPECT_EQ(lua_touserdata(L, -1), nullptr);
  EXPECT_EQ(lua_topointer(L, -1), nullptr);
}

// A block of size zero still has an address of its own, different from that of the next block.
TEST_F(TagsTest, NewuserdataBlocks) {
  void *a = lua_newuserdata(L, 0);
  double *b = static_cast<double *>(lua_newuserdata(L, sizeof(double) * 4));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(double), 0u);
  // Writing the last of the four doubles touches the end of the requested size.
  b[3] = 1.5;
  EXPECT_EQ(lua_tag(L, 2), 0);
  lua_pushusertag(L, b, 0);
  EXPECT_TRUE(lua_equal(L, 2, 3)) << "the block address finds its box";
}

TEST_F(TagsTest, HugeUserdataIsAMemoryError) {
  lua_register(L, "huge", [](lua_State *S) -> int {
    // The shift is done in size_t because 50 is more than the width of a usual int. The result is
    // 2^50 bytes, far beyond what an allocator can be expected to grant.
    lua_newuserdata(S, size_t(1) << 50);
    return 0;
  });
  handled.clear();
  EXPECT_EQ(run("huge()"), LUA_ERRMEM);
  EXPECT_TRUE(handled.empty()) << "memory errors skip the handler";
  // The state must still run code after the failed allocation.
  EXPECT_EQ(eval("return 'alive'"), "alive");
}

TEST_F(TagsTest, ArithmeticSelection) {
  const char *setup =
      "A, B = newtag(), newtag() "
      "function rec(who) return function(a, b, ev) return %who .. ':' .. tostr(a) .. ',' .. tostr(b) .. ',' "
      ".. ev end end "
      "settagmethod(A, 'add', rec('A')) settagmethod(A, 'sub', rec('A')) settagmethod(B, 'add', rec('B')) "
      "settagmethod(A, 'concat', rec('A')) settagmethod(A, 'unm', rec('A')) settagmethod(A, 'lt', rec('A')) "
      "a, b = settag({}, A), settag({}, B)";
  // rec builds a method that reports its owner, both operands and the event, so a result shows
  // which method ran. When both operands have one, the left wins: b + a runs B's. In 'p' .. a ..
  // 'q' the right pair goes first, giving "A:table,q,concat", and 'p' is then joined as a plain
  // string. For a < 1 the method's string counts as true, hence 'y'. The cases need the globals a
  // and b, so a failed setup ends the test.
  ASSERT_EQ(run(setup), 0) << last_error();
  struct {
    const char *expr, *result;
  } cases[] = {
      {"a + b", "A:table,table,add"}, {"b + a", "B:table,table,add"},
      {"'10' + a", "A:10,table,add"}, {"a + '10'", "A:table,10,add"},
      {"a - 1", "A:table,1,sub"},     {"1 .. a", "A:1,table,concat"},
      {"-a", "A:table,nil,unm"},      {"'p' .. a .. 'q'", "pA:table,q,concat"},
      {"a < 1 and 'y' or 'n'", "y"},
  };
  for (auto c : cases) EXPECT_EQ(eval((std::string("return ") + c.expr).c_str()), c.result) << c.expr;
  // No operand here has a method for its event. The messages for > and >= name the operands in
  // source order, so 1 > nil is "number with nil".
  struct {
    const char *code, *message;
  } errors[] = {
      {"x = {} + 1", "attempt to perform arithmetic on a table value"},
      {"local s = 'x'; x = 1 + s", "attempt to perform arithmetic on local `s' (a string value)"},
      {"x = 2 ^ 2", "undefined operation"},
      {"x = {} .. 'a'", "attempt to concat a table value"},
      {"x = 1 > nil", "attempt to compare number with nil"},
      {"x = nil >= 1", "attempt to compare nil with number"},
      {"x = {} < {}", "attempt to compare two table values"},
  };
  for (auto e : errors) {
    EXPECT_EQ(run(e.code), LUA_ERRRUN) << e.code;
    EXPECT_EQ(last_error(), e.message) << e.code;
  }
}

// Tag 1 belongs to nil, so these methods run for globals whose value is nil. In the second script
// log gets its table before the setglobal method is installed; afterwards that assignment would
// itself go to the method.
TEST_F(TagsTest, GlobalEvents) {
  EXPECT_EQ(eval("settagmethod(1, 'getglobal', function(n, v) return 'undef ' .. n end) return missing"),
            "undef missing");
  EXPECT_EQ(eval("log = {} settagmethod(1, 'setglobal', function(n, old, new) log.v = n .. '=' .. new end) "
                 "fresh = 5 return log.v"),
            "fresh=5");
  // The getglobal method from the first script is still installed in this state, so reading the
  // unset global gives its text instead of nil.
  lua_getglobal(L, "fresh");
  EXPECT_STREQ(lua_tostring(L, -1), "undef fresh") << "the assignment was left to the method";
}

// copytagmethods(to, from) for the script below.
static int l_copytagmethods(lua_State *L) {
  lua_pushnumber(L, lua_copytagmethods(L, int(lua_tonumber(L, 1)), int(lua_tonumber(L, 2))));
  return 1;
}

// Methods are found while the table of tags grows past its first sizes,
// and no longer once removed; copied methods are found on the new tag.
TEST_F(TagsTest, MethodsFollowSettingRemovingCopyingAndGrowth) {
  // The script sets methods on a and b, creates 70 more tags and then reads through both, so
  // entries must survive the growth; the newest tag must accept one too. Tag c is filled from b
  // before b loses its method, which is why the last two results differ: nil for b, "b.v" for c.
  lua_register(L, "copytagmethods", l_copytagmethods);
  EXPECT_EQ(eval("local a, b = newtag(), newtag()\n"
                 "settagmethod(a, 'index', function (t, k) return 'a.' .. k end)\n"
                 "settagmethod(b, 'gettable', function (t, k) return 'b.' .. k end)\n"
                 "local last\n"
                 "for i = 1, 70 do last = newtag() end\n"
                 "local s = settag({}, a).x .. ' ' .. settag({}, b).y\n"
                 "settagmethod(last, 'index', function (t, k) return 'last' end)\n"
                 "s = s .. ' ' .. settag({}, last).z\n"
                 "settagmethod(a, 'index', nil)\n"
                 "s = s .. ' ' .. tostr(settag({}, a).x)\n"
                 "local c = copytagmethods(newtag(), b)\n"
                 "s = s .. ' ' .. settag({}, c).w\n"
                 "settagmethod(b, 'gettable', nil)\n"
                 "return s .. ' ' .. tostr(settag({}, b).y) .. ' ' .. settag({}, c).v"),
            "a.x b.y last nil b.w nil b.v");
}
