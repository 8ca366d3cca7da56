// Class tables, objects and script instances: member lookup, numeric
// indexing, operators and mates, with accessors written in the shape of
// generated code.
#include <thread>

#include "lib_fixture.h"

namespace {

// Shape has a method and a read-only member; Circle : Shape adds a member
// with a setter and numeric indexing; Plain is a class without operators.
struct Circle {
  // The Shape accessors cast to Circle too, so an object given to scripts under any tag must point
  // to one of these.
  double id, radius, cells[3];
};
// Shared by the states and threads of these tests; object_f hands out addresses into it, so
// scripts change the elements directly.
Circle circles[2];
// Type name of the self that the last recording getter was given; it tells an object from a class
// table.
const char *last_getter_self = "";

// Uses 3 for pi to keep the results whole: radius 2 gives 12. The cache tests also register it as
// a getter for radius, to have a second known value.
int shape_area(lua_State *L) {
  Circle *self = (Circle *)gribo_getusertype(L, 1, 0);
  lua_pushnumber(L, 3 * self->radius * self->radius);
  return 1;
}
// Records the type of self before reading it, since a class table used as self gives a null
// pointer and ends in the error.
int shape_get_id(lua_State *L) {
  last_getter_self = gribo_type(L, 1);
  Circle *self = (Circle *)gribo_getusertype(L, 1, 0);
  if (!self) gribo_error(L, "invalid 'self' in accessing variable 'id'");
  lua_pushnumber(L, self->id);
  return 1;
}
int circle_get_radius(lua_State *L) {
  Circle *self = (Circle *)gribo_getusertype(L, 1, 0);
  lua_pushnumber(L, self->radius);
  return 1;
}
int circle_set_radius(lua_State *L) {
  Circle *self = (Circle *)gribo_getusertype(L, 1, 0);
  // The failed gribo_istype has just recorded both type names, which "#v" appends. The error
  // leaves the function, so the member is not written.
  if (!gribo_istype(L, 2, LUA_TNUMBER, 0)) gribo_error(L, "#vinvalid type in variable assignment.");
  self->radius = lua_tonumber(L, 2);
  return 0;
}
// Script keys start at 1, so key 1 reads cells[0]; the callers have to stay within 1 to 3.
int circle_get(lua_State *L) {
  Circle *self = (Circle *)gribo_getusertype(L, 1, 0);
  lua_pushnumber(L, self->cells[(int)lua_tonumber(L, 2) - 1]);
  return 1;
}
int circle_set(lua_State *L) {
  Circle *self = (Circle *)gribo_getusertype(L, 1, 0);
  self->cells[(int)lua_tonumber(L, 2) - 1] = lua_tonumber(L, 3);
  return 0;
}
// operator_add: radius sum; operator_lt: returns whatever `ltresult` holds.
int circle_add(lua_State *L) {
  // A number as second operand gives a null b and is then added itself: with radius 2, c and 1
  // give 3.
  Circle *a = (Circle *)gribo_getusertype(L, 1, 0);
  Circle *b = (Circle *)gribo_getusertype(L, 2, 0);
  lua_pushnumber(L, a->radius + (b ? b->radius : lua_tonumber(L, 2)));
  return 1;
}
int circle_lt(lua_State *L) {
  lua_getglobal(L, "ltresult");
  return 1;
}
// Leaves the object alone, so it also works when self is a class table.
int count_get(lua_State *L) {
  last_getter_self = gribo_type(L, 1);
  lua_pushnumber(L, 42);
  return 1;
}
// object(type, index) gives the address of circles[index] the tag of the named type; the same
// element can thus be seen as a Circle, a Shape or a const Circle.
int object_f(lua_State *L) {
  lua_pushusertag(L, &circles[(int)lua_tonumber(L, 2)], gribo_tag(L, lua_tostring(L, 1)));
  return 1;
}

// Fixture with the three classes registered and two Circle objects in the globals c and d. Some
// tests call SetUp again, so it has to build everything from nothing.
class ObjectTest : public LibTest {
 protected:
  void SetUp() override {
    LibTest::SetUp();
    for (const char *t : {"Shape", "Circle", "Plain"}) gribo_usertype(L, t);
    gribo_cclass(L, "Shape", "");
    gribo_function(L, "Shape", "area", shape_area);
    // The null setter makes the member read-only.
    gribo_tablevar(L, "Shape", "id", shape_get_id, nullptr);
    gribo_tablevar(L, "Shape", "count", count_get, nullptr);
    gribo_cclass(L, "Circle", "Shape");
    gribo_tablevar(L, "Circle", "radius", circle_get_radius, circle_set_radius);
    gribo_function(L, "Circle", "operator_get", circle_get);
    gribo_function(L, "Circle", "operator_set", circle_set);
    gribo_function(L, "Circle", "operator_add", circle_add);
    // The four arithmetic operators share one function, so each of them gives the sum of the
    // radii, 2 + 5 = 7.
    gribo_function(L, "Circle", "operator_sub", circle_add);
    gribo_function(L, "Circle", "operator_mul", circle_add);
    gribo_function(L, "Circle", "operator_div", circle_add);
    gribo_function(L, "Circle", "operator_lt", circle_lt);
    gribo_cclass(L, "Plain", "");
    lua_register(L, "object", object_f);
    // The tests write to these objects, so each one starts from fresh values.
    circles[0] = Circle{7, 2, {1, 2, 3}};
    circles[1] = Circle{8, 5, {4, 5, 6}};
    ok("c = object('Circle', 0); d = object('Circle', 1)");
  }
};

TEST_F(ObjectTest, MembersThroughTheBaseChain) {
  ok("assert(c.radius == 2 and c.id == 7 and c:area() == 12 and d.id == 8)");
  ok("c.radius = 4; assert(circles_radius == nil and c.radius == 4)");
  EXPECT_EQ(4, circles[0].radius) << "the setter wrote the C member";
  // The const type reads through the accessors registered for Circle.
  ok("assert(object('const Circle', 0).radius == 4)");
  EXPECT_EQ(Strings{"invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
            reported("c.radius = 'x'; after = 1", false));
  EXPECT_EQ(1, number("after")) << "a failed setter ends the assignment only";
}

// A mate is a table kept for one object. A write that finds no setter goes there, and later reads
// of that object look there before the class.
TEST_F(ObjectTest, MatesHoldWhatNoSetterTakes) {
  ok("c.label = 'big'; assert(c.label == 'big' and d.label == nil)");
  ok("c.id = 99; assert(c.id == 99 and d.id == 8)");
  EXPECT_EQ(7, circles[0].id) << "a read-only member is hidden by the mate, not written";
  ok("c.area = 5; assert(c.area == 5 and type(d.area) == 'function')");
  ok("v = object('Shape', 0); assert(v.label == nil)");
  // The mate belongs to the object and not to one script variable: fetching the same address and
  // tag again finds the label, while the same address as a Shape does not.
  ok("assert(object('Circle', 0).label == 'big')");
  ok("p = object('Plain', 0); p.z = 3; assert(p.z == 3 and p.radius == nil)");
  lua_settop(L, 0);
  griboI_tm_pushmate(L, push("c"));
  EXPECT_TRUE(lua_istable(L, -1));
  // No write to d has needed a mate, so it has none and nil is pushed.
  griboI_tm_pushmate(L, push("d"));
  EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(ObjectTest, NumericKeys) {
  // A string that reads as a number, such as '2', is used as an index too.
  ok("assert(c[1] == 1 and c[3] == 3 and c['2'] == 2)");
  ok("c[2] = 20; assert(c[2] == 20)");
  EXPECT_EQ(20, circles[0].cells[1]);
  // Shape objects have no operator_set (nor does the chain count): the mate
  ok("s = object('Shape', 0); s[1] = 'm'; assert(s[1] == 'm')");
  // The Shape is at the same address as c, so an operator_set call would have changed this cell.
  EXPECT_EQ(1, circles[0].cells[0]);
}

TEST_F(ObjectTest, ClassTables) {
  ok("assert(Circle.count == 42)");
  EXPECT_EQ(std::string("class Circle"), last_getter_self) << "the getter gets the class table";
  ok("Circle.k = 5; assert(rawget(Circle, 'k') == 5 and Circle.area == Shape.area)");
  // The getter finds no object behind the class table and raises. The error ends the read, which
  // gives nil, and the chunk goes on.
  EXPECT_EQ(Strings{"invalid 'self' in accessing variable 'id'"},
            reported("x = Circle.id; after = 1", false));
  EXPECT_EQ(1, number("after"));
  ok("assert(x == nil)");
}

TEST_F(ObjectTest, Operators) {
  ok("assert(c + d == 7 and c - 1 == 3 and c * d == 7 and c / d == 7)");
  // A number counts as true when its truncated value is not zero: -1 and 2.5 do, 0.5 and -0.9 do
  // not, and 1e300 does although no int can hold it. Results that are not numbers count as false.
  struct {
    const char *result;
    bool truth;
  } lt[] = {
      {"1", true},    {"-1", true},    {"2.5", true},  {"1e300", true}, {"0", false},
      {"0.5", false}, {"-0.9", false}, {"'x'", false}, {"{}", false},   {"nil", false},
  };
  for (auto &t : lt) {
    // Lua 4 has a single event for order, so d > c is evaluated as c < d and c >= d as not (c <
    // d); the three results must agree.
    ok(std::string("ltresult = ") + t.result + "; r1 = c < d; r2 = d > c; r3 = c >= d");
    lua_getglobal(L, "r1");
    EXPECT_EQ(t.truth, !lua_isnil(L, -1)) << t.result;
    lua_getglobal(L, "r2");
    EXPECT_EQ(t.truth, !lua_isnil(L, -1)) << t.result << " (swapped)";
    lua_getglobal(L, "r3");
    EXPECT_EQ(!t.truth, !lua_isnil(L, -1)) << t.result << " (negated)";
    lua_settop(L, 0);
  }
  // a missing operator is reported and gives nil; a number first cannot be indexed
  EXPECT_EQ(1u, reported("p = object('Plain', 0); r = p + 1; after = 1", false).size());
  ok("assert(r == nil and after == 1)");
  EXPECT_EQ(1u, reported("r = 1 + c", true).size());
}

// A getter that raises must still give exactly one value; with none, b would not receive the 5.
TEST_F(ObjectTest, FailedGetterGivesOneNil) {
  ok("f = function() error('boom') end");
  // Raw access reaches the accessor table itself and adds a script getter to Shape, which c then
  // finds through its base.
  ok("rawset(rawget(Shape, '.get'), 'bad', f)");
  EXPECT_EQ(1u, reported("a, b = c.bad, 5", false).size());
  ok("assert(a == nil and b == 5)");
}

TEST_F(ObjectTest, DeepBaseChains) {
  // the walk keeps what it read on the stack, and must not outgrow it
  std::string base = "Circle";
  // Level0 derives from Circle and each later level from the one before, so a lookup of id from
  // Level59 passes 60 classes before it reaches Circle and then Shape.
  for (int i = 0; i < 60; i++) {
    std::string name = "Level" + std::to_string(i);
    gribo_usertype(L, name.c_str());
    gribo_cclass(L, name.c_str(), base.c_str());
    base = name;
  }
  ok("deep = object('Level59', 0); assert(deep.id == 7 and deep:area() == 12 and deep[2] == 2)");
  ok("deep.radius = 3; assert(deep.radius == 3 and deep.nothing == nil and Level59.count == 42)");
  // with a mate the read looks it up first, then walks the same chain
  ok("deep.label = 'x'; for i = 1, 3 do assert(deep.label == 'x' and deep.id == 7 and deep[2] == 2) end");
}

TEST_F(ObjectTest, ScriptInstances) {
  int tag = lua_newtag(L);
  ok("Base = {hello = function() return 'hi' end}; K = {['.base'] = Base, n = 1}");
  lua_getglobal(L, "K");
  // Ties the tag to the class table K. A table given this tag below becomes an instance that reads
  // what it lacks from K and then from K's base.
  griboI_tm_linstance(L, tag, -1);
  lua_newtable(L);
  lua_settag(L, tag);
  lua_setglobal(L, "i");
  ok("assert(i.n == 1 and i.hello() == 'hi' and i.none == nil)");
  // The write lands in the instance and leaves the class as it was.
  ok("i.n = 2; assert(i.n == 2 and K.n == 1)");
  lua_settop(L, 0);
  griboI_tm_pushclass(L, push("i"));
  lua_getglobal(L, "K");
  EXPECT_TRUE(lua_equal(L, -1, -2));
}

// Reads and writes through plain accessors are cached per state; each case
// uses a member once, changes what it resolves to, and uses it again.
TEST_F(ObjectTest, CachedMembersFollowChanges) {
  // Each check names the value that only the changed lookup gives. For example, the replaced
  // setter stores 4 in seen and leaves radius at 3, and linking Alt as the base turns id from 7
  // into 42.
  struct {
    const char *name;
    const char *change;
    const char *check;
  } cases[] = {
      {"raw field over a getter", "Dot.id = 5", "e.id == 5"},
      {"getter replaced", "Dot['.get'].id = function() return 11 end", "e.id == 11"},
      {"method replaced", "Dot.area = function() return 1 end", "e:area() == 1"},
      {"method removed", "Dot.area = nil", "e.area == Top.area"},
      {"mate after first use", "e.id = 99", "e.id == 99 and d2.id == 8 and e.id == 99"},
      {"base linked late", "Dot['.base'] = Alt", "e.id == 42"},
      {"setter replaced", "Dot['.set'].radius = function(o, v) seen = v end; e.radius = 4",
       "seen == 4 and e.radius == 3"},
      {"accessor table replaced",
       "Dot['.get'] = {id = function() return 5 end}; x = e.id;"
       "rawget(Dot, '.get').id = function() return 6 end",
       "x == 5 and e.id == 6"},
      {"registered again", "", "e.id == 42"},
  };
  for (auto &c : cases) {
    // The changes alter the class tables, so each case gets a new state. The two calls stay paired
    // because the fixture closes L once more at the end of the test.
    TearDown();
    SetUp();
    gribo_usertype(L, "Top");
    gribo_usertype(L, "Alt");
    gribo_usertype(L, "Dot");
    gribo_cclass(L, "Top", "");
    gribo_gentablevar(L, "Top", "id", shape_get_id, nullptr);
    gribo_function(L, "Top", "area", shape_area);
    gribo_cclass(L, "Alt", "");
    gribo_gentablevar(L, "Alt", "id", count_get, nullptr);
    gribo_cclass(L, "Dot", "Top");
    gribo_gentablevar(L, "Dot", "radius", circle_get_radius, circle_set_radius);
    ok("e = object('Dot', 0); d2 = object('Dot', 1); e.radius = 3");
    ok("assert(e.id == 7 and e:area() == 27 and e.radius == 3 and d2.id == 8)");
    // The same reads again, now that the first pass has resolved the members and could fill the
    // cache.
    ok("assert(e.id == 7 and e:area() == 27 and e.radius == 3 and d2.id == 8)");
    // This change is made from C and not by a script: Dot gets an id getter of its own, which
    // hides the one inherited from Top.
    if (std::string(c.name) == "registered again") gribo_gentablevar(L, "Dot", "id", count_get, nullptr);
    ok(c.change);
    ok(std::string("assert(") + c.check + ")");
    EXPECT_TRUE(messages.empty()) << c.name;
  }
}

// Refuses by returning the result of gribo_seterror, where circle_set_radius raises. The return
// comes before the write, so a refused value leaves id as it was.
int refusing_set_id(lua_State *L) {
  Circle *self = (Circle *)gribo_getusertype(L, 1, 0);
  if (!gribo_istype(L, 2, LUA_TNUMBER, 0)) return gribo_seterror(L, "#vinvalid type in variable assignment.");
  self->id = lua_tonumber(L, 2);
  return 0;
}

TEST_F(ObjectTest, CachedSetterRefusesAndTheScriptGoesOn) {
  // Circle now has an id with a setter, found before the read-only one in Shape.
  gribo_gentablevar(L, "Circle", "id", shape_get_id, refusing_set_id);
  for (int i = 0; i < 3; i++) {  // the first write fills the cache
    EXPECT_EQ(1u, reported("c.id = 'x'; after = 1", false).size()) << i;
    EXPECT_EQ(1, number("after"));
    // Clearing after makes the next round's check prove that the chunk went on past the refusal.
    // The accepted write shows that a refusal does not disable the setter.
    ok("after = nil; c.id = 30 + 1; assert(c.id == 31)");
  }
  EXPECT_EQ(31, circles[0].id);
}

// A state of its own where Circle objects read radius through get.
lua_State *circlestate(lua_CFunction get) {
  // Only Circle is registered here, while the fixture registers Shape before it, so the tag of
  // Circle differs between the two states.
  lua_State *S = lua_open(0);
  lua_baselibopen(S);
  gribo_open(S);
  gribo_usertype(S, "Circle");
  gribo_cclass(S, "Circle", "");
  gribo_gentablevar(S, "Circle", "radius", get, nullptr);
  lua_register(S, "object", object_f);
  lua_settop(S, 0);
  return S;
}

// Runs reads of radius in S, each served by S's own cache; 0 when all
// give want.
int readradius(lua_State *S, int want, int times) {
  // All reads happen in one chunk on one object, so after the first of them the rest can come from
  // the cache. A wrong value raises an error and makes the status nonzero.
  std::string loop = "local o = object('Circle', 0) for i = 1, " + std::to_string(times) +
                     " do if o.radius ~= " + std::to_string(want) + " then error('wrong') end end";
  return lua_dostring(S, loop.c_str());
}

TEST_F(ObjectTest, StatesInTurnReadThroughTheirOwnCaches) {
  lua_State *other = circlestate(count_get);
  for (int round = 0; round < 4; round++) {
    ok("for i = 1, 20 do assert(c.radius == 2) end");
    // The first state opened here reads radius as 42 through count_get. Its replacement uses
    // shape_area and gives 3 * 2 * 2 = 12, so an entry kept from the closed state would be
    // noticed.
    EXPECT_EQ(0, readradius(other, round < 2 ? 42 : 12, 20)) << round;
    if (round == 1) {  // closed; the next one may take its address
      lua_close(other);
      other = circlestate(shape_area);
    }
  }
  lua_close(other);
  ok("assert(c.radius == 2)");
}

TEST(MemberCacheThreads, EachThreadWithItsOwnStates) {
  // There is no fixture here to fill the object. It is set before the threads start and only read
  // by them, so they can share it.
  circles[0] = Circle{7, 2, {1, 2, 3}};
  auto work = [](lua_CFunction get, int want, int *failures) {
    *failures = 0;
    // Opening and closing 20 states per thread lets state addresses be reused, also across
    // threads, while the getters give 42 in one thread and 12 in the other.
    for (int round = 0; round < 20; round++) {
      lua_State *S = circlestate(get);
      if (readradius(S, want, 500) != 0) ++*failures;
      lua_close(S);
    }
  };
  int failures[2];
  std::thread a(work, count_get, 42, &failures[0]), b(work, shape_area, 12, &failures[1]);
  a.join();
  b.join();
  EXPECT_EQ(0, failures[0]);
  EXPECT_EQ(0, failures[1]);
}

// Getter of the variable g in the fixture's state; get_two serves the same name in the other
// state, so the value tells which one answered.
int get_one(lua_State *L) {
  lua_pushnumber(L, 1);
  return 1;
}
int get_two(lua_State *L) {
  lua_pushnumber(L, 2);
  return 1;
}

// Tags by name, members and variables of two states in turn: each access
// is served by its own state's blocks, whichever state the thread's memo
// held before.
TEST_F(ObjectTest, StatesInTurnMixTagsMembersAndVariables) {
  // Both states run the same text and compare with globals of their own, so a value served from
  // the wrong state raises the error.
  const char *chunk =
      "for i = 1, 3 do local o = object('Circle', 0) "
      "if tag(o) ~= want_tag or o.radius ~= want_radius or g ~= want_g then error('wrong') end end";
  lua_State *other = circlestate(count_get);
  gribo_genglobalvar(L, "g", get_one, nullptr);
  gribo_genglobalvar(other, "g", get_two, nullptr);
  // Equal tags would hide a tag taken from the wrong state.
  ASSERT_NE(gribo_tag(L, "Circle"), gribo_tag(other, "Circle"));
  ok("want_tag, want_radius, want_g = " + std::to_string(gribo_tag(L, "Circle")) + ", 2, 1");
  std::string wants =
      "want_tag, want_radius, want_g = " + std::to_string(gribo_tag(other, "Circle")) + ", 42, 2";
  // Run directly, because ok works on the fixture's state.
  EXPECT_EQ(0, lua_dostring(other, wants.c_str()));
  for (int round = 0; round < 3; round++) {
    ok(chunk);
    EXPECT_EQ(0, lua_dostring(other, chunk)) << round;
  }
  lua_close(other);
  // Closing the other state must not take away or spoil what this one uses.
  ok(chunk);
}

TEST_F(ObjectTest, CacheBelongsToItsState) {
  // Fills the cache with the accessors of the first state, which give 2 and 12.
  ok("assert(c.radius == 2 and c:area() == 12)");
  // The new state may get the address of the closed one. An entry that outlived its state would
  // still give 2 and 12, where the new accessors give 42 for both.
  TearDown();
  SetUp();  // another state, the same names, other accessors
  gribo_gentablevar(L, "Circle", "radius", count_get, nullptr);
  gribo_function(L, "Shape", "area", count_get);
  ok("c = object('Circle', 0); assert(c.radius == 42 and c:area() == 42)");
}

}  // namespace
