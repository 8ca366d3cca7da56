// The header's inlined fast paths give what the library functions give.
#include "gribo.h"  // first: with its fast paths

#include <cmath>

#include "lib_fixture.h"

namespace {

using FastPathTest = LibTest;

TEST_F(FastPathTest, SameResultsAsTheFunctions) {
  gribo_usertype(L, "Point");
  int point = gribo_tag(L, "Point");
  int object;
  const char *values[] = {"1", "'2'", "'x'", "nil", "{}", "print"};
  const int tags[] = {LUA_TNUMBER, LUA_TSTRING, LUA_TTABLE, LUA_TFUNCTION, LUA_TUSERDATA, point};
  for (const char *v : values) {
    lua_settop(L, 0);
    push(v);
    lua_pushusertag(L, &object, point);
    for (int narg : {1, 2, 3, 25}) {
      for (int tag : tags) {
        for (int def : {0, 1}) {
          EXPECT_EQ((gribo_istype)(L, narg, tag, def), gribo_istype(L, narg, tag, def))
              << v << " at " << narg << " tag " << tag << " def " << def;
        }
      }
      EXPECT_EQ((gribo_isnoobj)(L, narg), gribo_isnoobj(L, narg)) << v << " at " << narg;
      for (double def : {0.0, 7.0})
        EXPECT_EQ((gribo_getnumber)(L, narg, def), gribo_getnumber(L, narg, def)) << v << " at " << narg;
      for (void *def : {static_cast<void *>(nullptr), static_cast<void *>(&point)})
        EXPECT_EQ((gribo_getusertype)(L, narg, def), gribo_getusertype(L, narg, def)) << v << " at " << narg;
    }
  }
  const double numbers[] = {0,
                            -0.5,
                            -1,
                            127.5,
                            128,
                            -128.9,
                            -129,
                            255.9,
                            256,
                            32767,
                            -32769,
                            2147483647.5,
                            2147483648.0,
                            -2147483648.9,
                            -2147483649.0,
                            4294967295.9,
                            4294967296.0,
                            1e300,
                            -1e300,
                            std::nan(""),
                            HUGE_VAL};
  for (double n : numbers) {
    lua_settop(L, 0);
    lua_pushnumber(L, n);
    for (int type : {-1, 1, -2, 2, -4, 4, -8, 8})
      for (int narg : {1, 2})
        EXPECT_EQ((gribo_isinteger)(L, narg, type, 0), gribo_isinteger(L, narg, type, 0))
            << n << " type " << type << " at " << narg;
  }
  gribo_pushnumber(L, 2.5);
  EXPECT_EQ(2.5, lua_tonumber(L, -1));
}

}  // namespace
