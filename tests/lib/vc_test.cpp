// The variable cache: a bound global variable with generated accessors is
// served by the accessors the cache remembers until they change.
#include <string>

#include "lib_fixture.h"

namespace {

double a = 0, b = 0;
int reads_a = 0, writes_a = 0, reads_hand = 0;

int get_a(lua_State *L) {
  reads_a++;
  lua_pushnumber(L, a);
  return 1;
}
int set_a(lua_State *L) {
  if (!gribo_istype(L, 1, LUA_TNUMBER, 0)) return gribo_seterror(L, "#vinvalid type in variable assignment.");
  writes_a++;
  a = lua_tonumber(L, 1);
  return 0;
}
int get_b(lua_State *L) {
  lua_pushnumber(L, b);
  return 1;
}
int set_b(lua_State *L) {
  if (!gribo_istype(L, 1, LUA_TNUMBER, 0)) return gribo_seterror(L, "#vinvalid type in variable assignment.");
  b = lua_tonumber(L, 1);
  return 0;
}
// The setter in the form that reads the write event's arguments as they
// stand: the name at 1, the accessor table at 2, the value at 3.
double e = 0;
int writes_e = 0, moved_e = 0;
int get_e(lua_State *L) {
  lua_pushnumber(L, e);
  return 1;
}
int set_e(lua_State *L) {
  if (!gribo_istype(L, 3, LUA_TNUMBER, 0)) return gribo_seterror(L, "#vinvalid type in variable assignment.");
  writes_e++;
  if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TTABLE) moved_e++;
  e = lua_tonumber(L, 3);
  return 0;
}
int hand_get(lua_State *L) {
  reads_hand++;
  lua_pushnumber(L, -1);
  return 1;
}

const std::string refused =
    "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n";

class VariableCacheTest : public LibTest {
 protected:
  void SetUp() override {
    LibTest::SetUp();
    a = 1;
    b = 2;
    e = 5;
    reads_a = writes_a = reads_hand = writes_e = moved_e = 0;
  }
  // Registers a and b and uses both accessors of each once, so that the
  // cache holds them.
  void cached() {
    gribo_genglobalvar(L, "a", get_a, set_a);
    gribo_genglobalvar(L, "b", get_b, set_b);
    ok("local x = a; a = x; x = b; b = x; function acc(n) return rawget(globals(), n) end");
    reads_a = writes_a = 0;
  }
  // The read-only k, once read, raises the const error on a write.
  void readonly() {
    ok("x = k; x = k");
    EXPECT_EQ((Strings{"value of const variable cannot be changed"}), reported("k = 1; reached = 1", true));
    EXPECT_EQ(0, number("reached"));
  }
};

TEST_F(VariableCacheTest, CachedAccessorsServeEveryAccess) {
  cached();
  ok("for i = 1, 5 do a = a + i end");
  EXPECT_EQ(5, reads_a);
  EXPECT_EQ(5, writes_a);
  EXPECT_EQ(16, a);
  // a refusal through the cached setter is reported and the script goes on
  EXPECT_EQ((Strings{refused, refused}), reported("a = 'x'; a = 'y'; after = a", false));
  EXPECT_EQ(16, number("after"));
  // called as a Lua function, the setter raises its refusal, a userdata
  // value included (the cache block on top is what marks a plain call)
  lua_pushuserdata(L, &b);
  lua_setglobal(L, "u");
  EXPECT_EQ(
      (Strings{refused,
               "invalid type in variable assignment.\n     value is 'userdata'; 'number' expected.\n"}),
      reported("local set = acc('a')['.set'] call(set, {'z'}, 'x'); call(set, {u}, 'x'); after = 1", false));
  EXPECT_EQ(1, number("after"));
  EXPECT_EQ(16, a);
  gribo_genglobalvar(L, "k", get_b, nullptr);
  readonly();
  EXPECT_EQ(2, b);
}

// A setter registered with gribo_eventglobalvar finds the event's arguments
// where the event left them, on the first write and on the cached ones.
TEST_F(VariableCacheTest, InPlaceSettersReadTheEventsArguments) {
  gribo_eventglobalvar(L, "e", get_e, set_e);
  ok("for i = 1, 5 do e = e + i end; function acc(n) return rawget(globals(), n) end");
  EXPECT_EQ(20, e);
  EXPECT_EQ(5, writes_e);
  EXPECT_EQ(0, moved_e) << "the name and the accessor table stay below the value";
  EXPECT_EQ((Strings{refused, refused}), reported("e = 'x'; e = 'y'; after = e", false));
  EXPECT_EQ(20, number("after"));
  // called as a Lua function, the setter raises its refusal; given the
  // value alone, it finds none at position 3 and refuses it too
  EXPECT_EQ(
      (Strings{refused,
               "invalid type in variable assignment.\n     value is '[no object]'; 'number' expected.\n"}),
      reported("local set = acc('e')['.set'] call(set, {nil, nil, 'z'}, 'x'); call(set, {1}, 'x'); after = 1",
               false));
  EXPECT_EQ(1, number("after"));
  EXPECT_EQ(20, e);
  gribo_eventglobalvar(L, "k", get_b, nullptr);
  readonly();
}

// Each setter keeps its own form wherever a script stores it: an in-place
// one under another global, in a module, a class or an object's class, and
// a moved one under a global registered in place. Each is run twice (the
// second write may be served by a cache), then refuses a string.
TEST_F(VariableCacheTest, SettersKeepTheirFormWhereverTheyAreStored) {
  struct Case {
    const char *store, *target;
    double *value;
  } cases[] = {
      {"acc('a')['.set'] = acc('e')['.set']", "a", &e}, {"acc('e')['.set'] = acc('a')['.set']", "e", &a},
      {"m['.set'].x = acc('e')['.set']", "m.x", &e},    {"C['.set'].x = acc('e')['.set']", "C.x", &e},
      {"C['.set'].x = acc('e')['.set']", "o.x", &e},
  };
  gribo_module(L, "m");
  gribo_usertype(L, "C");
  gribo_cclass(L, "C", "");
  lua_pushusertag(L, &b, gribo_tag(L, "C"));
  lua_setglobal(L, "o");
  for (const Case &c : cases) {
    cached();
    gribo_eventglobalvar(L, "e", get_e, set_e);
    e = 5;
    ok(c.store);
    ok(std::string(c.target) + " = 8; " + c.target + " = 9");
    EXPECT_EQ(9, *c.value) << c.store << " / " << c.target;
    EXPECT_EQ(Strings{refused}, reported(std::string(c.target) + " = 'x'; after = 2", false)) << c.target;
    EXPECT_EQ(2, number("after"));
    EXPECT_EQ(9, *c.value) << c.target;
    ok("after = nil");
  }
}

// Assigning an accessor through the accessor table replaces the cached one
// at once; every case fails when the cache is not emptied.
TEST_F(VariableCacheTest, CachedAccessorsFollowChanges) {
  struct Case {
    const char *change, *check, *reports;  // reports: what the check reports, nullptr: nothing
    bool fails;
  } cases[] = {
      {"acc('a')['.get'] = function() return 42 end", "assert(a == 42)", nullptr, false},
      {"acc('a')['.set'] = function(v) seen = v end", "a = 7; assert(seen == 7)", nullptr, false},
      {"acc('a')['.get'] = acc('b')['.get']", "assert(a == 2)", nullptr, false},
      {"acc('a')['.set'] = acc('b')['.set']", "a = 9; assert(b == 9)", nullptr, false},
      {"acc('a')['.get'] = function() error('replaced getter') end", "x = a; assert(x == nil)",
       "replaced getter", false},
      {"acc('a')['.set'] = nil", "a = 3", "value of const variable cannot be changed", true},
      {"acc('a').other = 1", "assert(rawget(acc('a'), 'other') == 1 and a == 1)", nullptr, false},
  };
  for (const Case &c : cases) {
    cached();
    ok(c.change);
    if (c.reports == nullptr) ok(c.check);
    else EXPECT_EQ(Strings{c.reports}, reported(c.check, c.fails)) << c.change;
    EXPECT_EQ(1, a) << c.change;
  }
}

// A cached accessor table stays alive while the cache names it, so a table
// made later at its address is never served by its accessors.
TEST_F(VariableCacheTest, VariablesRegisteredAgainAreServedByTheirOwnAccessors) {
  for (int i = 0; i < 50; i++) {
    gribo_genglobalvar(L, "v", get_a, set_a);
    ok("x = v");
    gribo_globalvar(L, "v", hand_get, nullptr);
    ok("collectgarbage()");
    gribo_globalvar(L, "w", hand_get, nullptr);
    ok("assert(v == -1 and w == -1)");
  }
  EXPECT_EQ(100, reads_hand);
  EXPECT_EQ(50, reads_a);
}

// Each state has its cache: states used in turn each read their own
// accessors, also a state opened where a closed one was.
TEST_F(VariableCacheTest, EachStateHasItsOwnCache) {
  gribo_genglobalvar(L, "a", get_a, set_a);
  for (int round = 0; round < 3; round++) {
    lua_State *other = lua_open(0);
    lua_baselibopen(other);
    gribo_open(other);
    if (round == 2) gribo_globalvar(other, "a", hand_get, nullptr);
    else gribo_genglobalvar(other, "a", get_b, set_b);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(0, lua_dostring(other, round == 2 ? "assert(a == -1)" : "assert(a == 2); a = 2"));
      ok("assert(a == 1); a = 1");
    }
    EXPECT_EQ(0, lua_dostring(other, "x = a"));  // the thread's memo names the closing state
    lua_close(other);
  }
  EXPECT_EQ(9, reads_a);
  EXPECT_EQ(4, reads_hand);
}

}  // namespace
