// The sanitizer build checks the engine's invariants and the C API's
// preconditions (lua/src/check.h): a broken one stops the program and
// names itself. The plain build keeps its lenient behaviour.
#include "helpers.h"

TEST(Checks, PoppingMoreThanTheFrameHolds) {
#ifdef ENG_CHECKS
  EXPECT_DEATH(
      {
        lua_State *L = lua_open(0);
        lua_pushnumber(L, 1);
        lua_settop(L, -3);
      },
      "C API misuse: nt >= L->ci->base");
#else
  lua_State *L = lua_open(0);
  lua_pushnumber(L, 1);
  lua_settop(L, -3);
  EXPECT_EQ(lua_gettop(L), 0);
  lua_pushnumber(L, 2);
  EXPECT_EQ(lua_tonumber(L, 1), 2);
  lua_close(L);
#endif
}
