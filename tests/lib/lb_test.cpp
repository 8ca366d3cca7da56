// The C functions of the script module, called from C as applications do:
// stack positions, negative ones included, and what is left on the stack.
#include "lib_fixture.h"

namespace {

// The tests pass negative positions, which must be taken relative to the top as it is at the call,
// before the functions push values of their own.
class ModuleTest : public LibTest {};

TEST_F(ModuleTest, EveryStateHasTheModule) {
  EXPECT_EQ(text("gribo.type(gribo)"), "generic module");
  // The fixture has opened the library already; opening it a second time must leave the module
  // working.
  gribo_open(L);
  EXPECT_EQ(text("gribo.type(1)"), "number");
}

TEST_F(ModuleTest, ForeachTakesPositionsRelativeToTheTop) {
  run("seen = 0");
  // The values 1, 2 and 3 add up to 6; a visit to the '.get' entry would make it 10, so foreach
  // has to pass over it.
  push("{1, 2; a = 3, ['.get'] = 4}");
  push("function (k, v) seen = seen + v end");
  gribo_foreach(L, -2, -1);
  EXPECT_EQ(number("seen"), 6);
}

TEST_F(ModuleTest, ClassAndInstanceTakePositionsRelativeToTheTop) {
  run("Base = {greet = function () return 'hi' end} gribo.class(Base) Derived = {}");
  int top = lua_gettop(L);
  push("Derived");
  push("Base");
  gribo_class(L, -2, -1);
  // Both arguments stay on the stack and nothing is added.
  EXPECT_EQ(lua_gettop(L), top + 2);
  lua_settop(L, top);
  push("{}");
  push("Derived");
  gribo_instance(L, -2, -1);
  // Drops Derived so that the instance is on top for lua_setglobal.
  lua_pop(L, 1);
  lua_setglobal(L, "obj");
  EXPECT_EQ(text("obj.greet()"), "hi");
}

TEST_F(ModuleTest, BaseAndCastPushTheirResultOrNothing) {
  run("Base = {} Derived = {} gribo.class(Base) gribo.class(Derived, Base)");
  int top = lua_gettop(L);
  push("Derived");
  // The base is pushed above the argument, at top + 2, and its position is returned; without a
  // result 0 is returned and nothing is pushed.
  int at = gribo_base(L, -1);
  EXPECT_EQ(at, top + 2);
  lua_getglobal(L, "Base");
  EXPECT_TRUE(lua_equal(L, at, -1));
  lua_settop(L, top);
  push("5");
  EXPECT_EQ(gribo_base(L, -1), 0);
  EXPECT_EQ(gribo_cast(L, -1, "Point"), 0);
  EXPECT_EQ(lua_gettop(L), top + 1);
  lua_settop(L, top);

  static int object;
  gribo_usertype(L, "Point");
  lua_pushusertag(L, &object, gribo_tag(L, "Point"));
  // The cast keeps the address and changes the tag.
  at = gribo_cast(L, -1, "const Point");
  EXPECT_EQ(at, top + 2);
  EXPECT_EQ(lua_touserdata(L, at), &object);
  EXPECT_EQ(std::string(gribo_type(L, at)), "const Point");
}

}  // namespace
