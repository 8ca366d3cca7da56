// Registration, and the tag methods of bound globals, modules and using.
#include <string>
#include <vector>

#include "lib_fixture.h"

namespace {

// One bound C variable with counting accessors.
double value = 0;
// getter_top and setter_top hold the argument count seen by the latest accessor call; -1 means
// that no accessor has run since SetUp.
int reads = 0, writes = 0, getter_top = -1, setter_top = -1;
// Storage that gives the tests distinct addresses to use as objects. SetUp does not reset it, so a
// test that reads an element has to write it first.
int objects[4];

int get_value(lua_State *L) {
  // The stack size is taken before the result is pushed, so getter_top counts arguments alone;
  // taken afterwards it would be one too high.
  getter_top = lua_gettop(L);
  reads++;
  lua_pushnumber(L, value);
  return 1;
}
int set_value(lua_State *L) {
  setter_top = lua_gettop(L);
  // The check stands before the counter and the store, so a refused value leaves both writes and
  // value as they were.
  if (!gribo_istype(L, 1, LUA_TNUMBER, 0)) gribo_error(L, "#vinvalid type in variable assignment.");
  writes++;
  value = lua_tonumber(L, 1);
  return 0;
}
// A setter in the form that gribo writes for gribo_genglobalvar.
int gen_set_value(lua_State *L) {
  setter_top = lua_gettop(L);
  // Unlike set_value, the refusal is handed back as the return value, and the return also keeps
  // the rejected value from reaching the store below.
  if (!gribo_istype(L, 1, LUA_TNUMBER, 0)) return gribo_seterror(L, "#vinvalid type in variable assignment.");
  writes++;
  value = lua_tonumber(L, 1);
  return 0;
}
// A member of objects[i] through the form of generated member accessors.
int gen_get_member(lua_State *L) {
  int *self = static_cast<int *>(gribo_getusertype(L, 1, 0));
  // A userdata may carry the right tag and a null address, as nocell does in the tests, so the
  // pointer is tested before it is dereferenced.
  if (!self) gribo_error(L, "invalid 'self' in accessing variable 'n'");
  lua_pushnumber(L, *self);
  return 1;
}
int gen_set_member(lua_State *L) {
  int *self = static_cast<int *>(gribo_getusertype(L, 1, 0));
  if (!self) gribo_error(L, "invalid 'self' in accessing variable 'n'");
  // The object takes index 1 here, so the new value is at index 2, where a setter of a global
  // finds it at index 1.
  if (!gribo_istype(L, 2, LUA_TNUMBER, 0)) return gribo_seterror(L, "#vinvalid type in variable assignment.");
  *self = static_cast<int>(lua_tonumber(L, 2));
  return 0;
}
int failing_get(lua_State *L) {
  gribo_error(L, "getter failed");
  return 0;
}
int twice(lua_State *L) {
  lua_pushnumber(L, 2 * lua_tonumber(L, 1));
  return 1;
}
// Element events of array proxies: (proxy, index [, value]).
int element_get(lua_State *L) {
  // A first argument that is not a table gives -1, so an event called without its proxy shows up
  // as a wrong number; with the proxy, index 2 reads as 20.
  lua_pushnumber(L, lua_istable(L, 1) ? 10 * lua_tonumber(L, 2) : -1);
  return 1;
}
int element_set(lua_State *L) {
  // Index and value are packed into one number so that a single comparison checks both: cells[2] =
  // 7 stores 2 * 100 + 7 = 207.
  value = lua_tonumber(L, 2) * 100 + lua_tonumber(L, 3);
  return 0;
}
int using_f(lua_State *L) {
  gribo_using(L, 1);
  return 0;
}
int type_f(lua_State *L) {
  lua_pushstring(L, gribo_type(L, 1));
  return 1;
}
// object(name, i): the userdata of objects[i] with the tag of type name.
int object_f(lua_State *L) {
  // The index is not range checked; scripts must pass 0 to 3.
  lua_pushusertag(L, &objects[(int)lua_tonumber(L, 2)], gribo_tag(L, lua_tostring(L, 1)));
  return 1;
}

class RegistrationTest : public LibTest {
 protected:
  void SetUp() override {
    // The base fixture goes first because the registrations below need its state L. The counters
    // are globals that outlive a test, so they are reset here.
    LibTest::SetUp();
    value = 0;
    reads = writes = 0;
    getter_top = setter_top = -1;
    lua_register(L, "using", using_f);
    lua_register(L, "gtype", type_f);
    lua_register(L, "object", object_f);
  }
};

TEST_F(RegistrationTest, FunctionsAndConstants) {
  gribo_module(L, "m");
  gribo_function(L, nullptr, "twice", twice);
  gribo_function(L, "m", "twice", twice);
  gribo_constant(L, nullptr, "K", 7);
  gribo_constant(L, "m", "K", 8);
  ok("assert(twice(3) == 6 and m.twice(4) == 8 and K == 7 and m.K == 8)");
  // rawget bypasses the tag methods, which shows that functions and constants lie in the module
  // table as ordinary fields.
  ok("assert(rawget(m, 'twice')(5) == 10 and rawget(m, 'K') == 8)");
}

TEST_F(RegistrationTest, GlobalVariable) {
  gribo_globalvar(L, "scale", get_value, set_value);
  value = 1.5;
  ok("a = scale; b = scale");
  EXPECT_EQ(2, reads) << "every read calls the getter";
  // The getter of a global is called with an empty stack, and the setter below receives the new
  // value as its only argument.
  EXPECT_EQ(0, getter_top);
  EXPECT_EQ(1.5, number("b"));
  ok("scale = 3");
  EXPECT_EQ(3, value);
  EXPECT_EQ(1, setter_top);
  EXPECT_EQ(Strings{"invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
            reported("scale = 'x'; after = scale", false));
  EXPECT_EQ(3, number("after")) << "the script went on, the value stayed";
  ok("local t = rawget(globals(), 'scale'); assert(type(t) == 'table' and gtype(t) == 'generic variable')");
  // The binding is the table stored under the global's name, so rawset replaces it without calling
  // the setter: scale reads 5 while value keeps the 3 assigned earlier.
  ok("rawset(globals(), 'scale', 5); assert(scale == 5)");
  EXPECT_EQ(3, value);
}

TEST_F(RegistrationTest, ReadOnlyGlobalVariable) {
  gribo_globalvar(L, "limit", get_value, nullptr);
  value = 4;
  EXPECT_EQ(Strings{"value of const variable cannot be changed"}, reported("limit = 1; reached = 1", true));
  // The error ends the chunk before reached is assigned, and a nil global reads as 0 through
  // number.
  EXPECT_EQ(0, number("reached"));
  ok("assert(limit == 4)");
  EXPECT_EQ(4, value);
}

TEST_F(RegistrationTest, FailingGetterReadsNil) {
  gribo_globalvar(L, "bad", failing_get, nullptr);
  gribo_module(L, "m");
  gribo_tablevar(L, "m", "bad", failing_get, nullptr);
  // Both errors are reported, yet the chunk runs on to after = 1, since a failing getter only
  // turns the read into nil.
  EXPECT_EQ((Strings{"getter failed", "getter failed"}), reported("v = bad; w = m.bad; after = 1", false));
  ok("assert(v == nil and w == nil and after == 1)");
}

// Generated accessors run without a protected call; a refused value is
// still reported through _ERRORMESSAGE, the assignment ends and the script
// goes on, for globals, module members and object members alike.
TEST_F(RegistrationTest, GeneratedAccessorsKeepTheErrorBehaviour) {
  const std::string refused =
      "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n";
  value = 2;
  gribo_genglobalvar(L, "scale", get_value, gen_set_value);
  gribo_module(L, "m");
  gribo_gentablevar(L, "m", "level", get_value, gen_set_value);
  // The global and the module member share one accessor pair and so one value: what is written
  // through scale is read back through m.level.
  ok("assert(scale == 2 and m.level == 2); scale = 3; assert(m.level == 3); m.level = 4");
  EXPECT_EQ(4, value);
  EXPECT_EQ((Strings{refused, refused}), reported("scale = 'x'; m.level = 'y'; after = 1", false));
  ok("assert(after == 1 and scale == 4)");
  EXPECT_EQ(4, value);
  // called as a plain Lua function, the setter raises its refusal
  EXPECT_EQ(Strings{refused}, reported("rawget(globals(), 'scale')['.set']('z'); reached = 1", true));
  EXPECT_EQ(0, number("reached"));

  gribo_usertype(L, "Cell");
  gribo_cclass(L, "Cell", "");
  gribo_gentablevar(L, "Cell", "n", gen_get_member, gen_set_member);
  objects[0] = 7;
  lua_register(L, "object", object_f);
  // A null address under Cell's tag is the only way into the accessors' invalid 'self' branch in
  // this test.
  lua_pushusertag(L, nullptr, gribo_tag(L, "Cell"));
  lua_setglobal(L, "nocell");
  ok("c = object('Cell', 0); assert(c.n == 7); c.n = 8; assert(c.n == 8)");
  EXPECT_EQ(8, objects[0]);
  EXPECT_EQ((Strings{refused}), reported("c.n = 'many'; after = 2", false));
  ok("assert(after == 2 and c.n == 8)");
  // an object without an address gets the protected call: nil, reported
  EXPECT_EQ((Strings{"invalid 'self' in accessing variable 'n'", "invalid 'self' in accessing variable 'n'"}),
            reported("v = nocell.n; nocell.n = 1; after = 3", false));
  ok("assert(v == nil and after == 3)");
}

// A name registered again (a binding opened twice, two bindings of one
// global) is replaced: no event of the old value runs, the new one serves.
TEST_F(RegistrationTest, GlobalNamesRegisteredAgainAreReplaced) {
  gribo_globalvar(L, "scale", get_value, set_value);
  gribo_globalvar(L, "limit", get_value, nullptr);
  gribo_function(L, nullptr, "f", twice);
  // Clearing after the first round limits the checks below to what the second round of
  // registrations reports.
  messages.clear();
  writes = 0;
  gribo_globalvar(L, "scale", get_value, set_value);
  // If this went through the old variable's assignment event, the const error would be reported
  // and the empty message list below would not hold.
  gribo_globalvar(L, "limit", failing_get, nullptr);
  gribo_globalvar(L, "f", get_value, set_value);
  gribo_function(L, nullptr, "scale", twice);
  EXPECT_EQ(Strings{}, messages);
  EXPECT_EQ(0, writes) << "no setter runs";
  value = 3;
  ok("assert(f == 3 and scale(2) == 4)");
  // run is used in place of ok because the getter now serving limit reports an error on the read.
  run("x = limit");
  EXPECT_EQ(Strings{"getter failed"}, messages) << "the later read-only variable serves";
  messages.clear();
  ok("f = 5");
  EXPECT_EQ(5, value);
  EXPECT_NE(0, run("limit = 1"));
  EXPECT_EQ(Strings{"value of const variable cannot be changed"}, messages);
}

TEST_F(RegistrationTest, Module) {
  gribo_module(L, "m");
  gribo_tablevar(L, "m", "level", get_value, set_value);
  gribo_tablevar(L, "m", "ro", get_value, nullptr);
  gribo_function(L, "m", "f", twice);
  value = 2;
  ok("a = m.level; m.level = 4; b = m.missing");
  EXPECT_EQ(2, number("a"));
  EXPECT_EQ(0, getter_top) << "module getters take no arguments";
  EXPECT_EQ(1, setter_top);
  EXPECT_EQ(4, value);
  ok("assert(b == nil and gtype(m) == 'generic module')");

  reads = 0;
  // A module variable without a setter does not refuse assignment as a read-only global does; the
  // value is stored as a raw field of the module.
  ok("m.ro = 5; assert(m.ro == 5 and rawget(m, 'ro') == 5)");
  EXPECT_EQ(0, reads) << "the raw field hides the getter";
  ok("m.f = 1; assert(m.f == 1)");

  ok("m.marker = 1");
  // Opening a module that already exists keeps its table, so script fields and registered
  // variables survive.
  gribo_module(L, "m");
  ok("assert(m.marker == 1 and m.level == 4)");

  ok("plain = {}");
  // A table that the script made under this name is left alone: it gets no '.get' table and keeps
  // the ordinary table tag.
  gribo_module(L, "plain");
  ok("assert(rawget(plain, '.get') == nil and gtype(plain) == 'table')");
}

TEST_F(RegistrationTest, UsingImportsNamesAndVariables) {
  gribo_module(L, "m");
  gribo_function(L, "m", "f", twice);
  gribo_constant(L, "m", "K", 8);
  gribo_tablevar(L, "m", "level", get_value, set_value);
  // Its setter fails too, so an import that assigned through this variable instead of replacing it
  // would report an error.
  gribo_globalvar(L, "level", failing_get, failing_get);  // replaced, never called
  value = 1;
  ok("using(m)");
  ok("assert(f(2) == 4 and K == 8 and level == 1)");
  ok("level = 6");
  EXPECT_EQ(6, value);
  // An imported constant is an indirect reference rather than a copy, which is why K = 9 further
  // down changes m.K.
  ok("assert(gtype(rawget(globals(), 'K')) == 'generic indirect')");
  ok("assert(rawget(globals(), '.get') == nil and rawget(globals(), '.set') == nil)");
  // The import covers the names present at the time of the call; a field added to the module later
  // does not become a global.
  ok("m.later = 1; assert(later == nil)");
  ok("K = 9; assert(m.K == 9)");

  gribo_module(L, "n");
  gribo_constant(L, "n", "K", 10);
  // A second import takes over the names it shares with the first, here K, and leaves the others,
  // such as f, in place.
  ok("using(n); assert(K == 10 and f(1) == 2)");
}

TEST_F(RegistrationTest, UsingPlainTableReportsMissingGet) {
  Strings got = reported("using({x = 1}); after = x", false);
  ASSERT_EQ(1u, got.size());
  EXPECT_NE(std::string::npos, got[0].find("foreach")) << got[0];
  // The field x was imported before the failure, and the error did not stop the script.
  EXPECT_EQ(1, number("after"));
  EXPECT_EQ(2u, reported("using(3)", true).size()) << "foreach's error, then indexing a number";
}

TEST_F(RegistrationTest, UsingCallsTheCurrentForeach) {
  gribo_module(L, "m");
  // In Lua 4, %f is an upvalue, fixed when the function is created, so the replacement calls the
  // original foreach and not itself.
  ok("calls = 0; local f = foreach; foreach = function(t, g) calls = calls + 1; return %f(t, g) end");
  ok("using(m); assert(calls == 2)");
}

TEST_F(RegistrationTest, GlobalArrays) {
  gribo_globalarray(L, "grid", element_get, nullptr);
  gribo_globalarray(L, "cells", element_get, element_set);
  ok("assert(grid[2] == 20 and cells[3] == 30)");
  EXPECT_EQ(Strings{"value of const array cannot be changed"}, reported("grid[1] = 5", true));
  ok("cells[2] = 7");
  EXPECT_EQ(207, value);
  ok("assert(gtype(grid) == '[undefined]')");
}

TEST_F(RegistrationTest, ClassTablesAndBases) {
  for (const char *t : {"Shape", "Rect", "Square", "Later"}) gribo_usertype(L, t);
  gribo_cclass(L, "Shape", "");
  gribo_cclass(L, "Rect", "Shape");
  // Later has a tag but no class table yet, so Square gets no '.base' field; the type check at the
  // end shows that the tags are linked all the same.
  gribo_cclass(L, "Square", "Later");
  ok("assert(rawget(Shape, '.base') == nil and rawget(Rect, '.base') == Shape)");
  ok("assert(rawget(Square, '.base') == nil and gtype(Rect) == 'class Rect')");
  ok("assert(type(rawget(Rect, '.get')) == 'table' and type(rawget(Rect, '.array')) == 'table')");
  // The stack is emptied so that the userdata pushed next is at index 1, where gribo_istype looks
  // for it.
  lua_settop(L, 0);
  lua_pushusertag(L, &objects[0], gribo_tag(L, "Square"));
  EXPECT_EQ(1, gribo_istype(L, 1, gribo_tag(L, "Later"), 0)) << "hierarchy links the tags";
}

TEST_F(RegistrationTest, MemberArrays) {
  for (const char *t : {"Point", "Derived", "Other"}) gribo_usertype(L, t);
  gribo_cclass(L, "Point", "");
  gribo_cclass(L, "Derived", "Point");
  gribo_tablearray(L, "Point", "v", element_get, nullptr);
  ok("get = rawget(rawget(Point, '.get'), 'v'); proxy = rawget(rawget(Point, '.array'), 'v')");
  // every access gives a proxy of its own, with the array's events
  ok("p = object('Point', 0); a = get(p, 'v'); assert(a ~= proxy and tag(a) == tag(proxy))");
  ok("assert(rawget(a, '.self') == p and a[2] == 20)");
  EXPECT_EQ(Strings{"value of const field cannot be changed"}, reported("a[1] = 1", true));
  // Fetching the array of q must not rebind the proxy already held for p, so a is checked again
  // after b is made.
  ok("q = object('Point', 1); b = get(q, 'v'); assert(rawget(b, '.self') == q and rawget(a, '.self') == p)");
  EXPECT_EQ(Strings{"invalid 'self' in accessing array"}, reported("x = proxy[1]", true))
      << "the registered proxy has no object";

  // objects of the const type and of derived classes find the array too
  ok("c = object('const Point', 0); assert(tag(get(c, 'v')) == tag(proxy))");
  ok("d = object('Derived', 0); assert(rawget(get(d, 'v'), '.self') == d)");

  // a class table, or one derived from it, has a proxy with itself as object:
  // the accessor decides (a static array's reads no object)
  ok("s = get(Point, 'v'); assert(tag(s) == tag(proxy) and rawget(s, '.self') == Point and s[3] == 30)");
  // The array is found through the base class, but '.self' is the table that was asked, Derived,
  // and not Point, where it was registered.
  ok("assert(rawget(get(Derived, 'v'), '.self') == Derived)");
  EXPECT_EQ(Strings{"value of const field cannot be changed"}, reported("s[1] = 1", true));

  struct {
    const char *code;
    const char *message;
  } errors[] = {
      {"get(Other, 'v')", "invalid 'self' in accessing array 'v'"},
      {"get({}, 'v')", "invalid 'self' in accessing array 'v'"},
      {"get(1, 'v')", "invalid 'self' in accessing array 'v'"},
      {"get(p)", "invalid 'field' in accessing array"},
      {"get(p, {})", "invalid 'field' in accessing array"},
      {"get(object('Other', 0), 'v')", "no array 'v' in the class of 'Other'"},
  };
  for (auto &e : errors) EXPECT_EQ(Strings{e.message}, reported(e.code, true)) << e.code;
}

// Calling the registration from a script raises its error inside a running chunk, where reported
// can collect it.
int register_array(lua_State *L) {
  gribo_tablearray(L, lua_tostring(L, 1), "v", element_get, nullptr);
  return 0;
}

// A module holds the proxy as its own field, as the globals hold a global
// array's: no object, the read-only text of global arrays.
TEST_F(RegistrationTest, ModuleArrays) {
  gribo_module(L, "m");
  gribo_tablearray(L, "m", "grid", element_get, nullptr);
  gribo_tablearray(L, "m", "cells", element_get, element_set);
  ok("assert(m.grid[2] == 20 and m.cells[3] == 30 and rawget(m.cells, '.self') == nil)");
  // The proxy is a field of the module itself and has no entry in '.get', so two reads give the
  // same proxy, unlike the arrays of a class.
  ok("assert(rawget(m, 'grid') == m.grid and rawget(rawget(m, '.get'), 'grid') == nil)");
  EXPECT_EQ(Strings{"value of const array cannot be changed"}, reported("m.grid[1] = 5", true));
  ok("m.cells[2] = 7");
  EXPECT_EQ(207, value);
}

TEST_F(RegistrationTest, TableArraysNeedATable) {
  lua_register(L, "register_array", register_array);
  // The two parents cover both refusals: a global that holds a number and a name that is not
  // defined at all.
  ok("number = 1");
  for (const char *parent : {"number", "nothing"})
    EXPECT_EQ(Strings{std::string("cannot register array 'v': '") + parent + "' is not a table"},
              reported(std::string("register_array('") + parent + "')", true))
        << parent;
}

}  // namespace
