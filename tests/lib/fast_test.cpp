// The header's inlined fast paths give what the library functions give.
#include "gribo.h"  // first: with its fast paths

#include "lib_fixture.h"

namespace {

using FastPathTest = LibTest;

TEST_F(FastPathTest, SameResultsAsTheFunctions) {
  gribo_usertype(L, "Point");
  int point = gribo_tag(L, "Point");
  int object;
  const char* values[] = {"1", "'2'", "'x'", "nil", "{}", "print"};
  const int tags[] = {LUA_TNUMBER, LUA_TSTRING, LUA_TTABLE, LUA_TFUNCTION, LUA_TUSERDATA, point};
  for (const char* v : values) {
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
    }
  }
  gribo_pushnumber(L, 2.5);
  EXPECT_EQ(2.5, lua_tonumber(L, -1));
}

}  // namespace
