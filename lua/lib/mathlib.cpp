/*
 * mathlib.cpp -- math library; angles are in degrees.
 */
#include <math.h>
#include <stdlib.h>

#include "lauxlib.h"
#include "lualib.h"
#include "libutil.h"

// Makes the C math functions callable from scripts, with trigonometry in degrees where C works in
// radians. Each function checks its arguments through lauxlib, which raises an error on a missing
// or non-numeric one, then pushes its results and returns how many it pushed. lua_mathlibopen
// registers the table of functions and sets up the power operator and PI. The random functions
// share the C library's single generator state.
#define MATH_PI 3.14159265358979323846
#define RAD_PER_DEG (MATH_PI / 180.0)
#define DEG_PER_RAD (180.0 / MATH_PI)

static int math_result(lua_State *L, double d) {
  lua_pushnumber(L, d);
  return 1;
}

static double arg1(lua_State *L) { return luaL_check_number(L, 1); }

static int math_abs(lua_State *L) { return math_result(L, fabs(arg1(L))); }
static int math_ceil(lua_State *L) { return math_result(L, ceil(arg1(L))); }
static int math_floor(lua_State *L) { return math_result(L, floor(arg1(L))); }
static int math_sqrt(lua_State *L) { return math_result(L, sqrt(arg1(L))); }
static int math_exp(lua_State *L) { return math_result(L, exp(arg1(L))); }
static int math_log(lua_State *L) { return math_result(L, log(arg1(L))); }
static int math_log10(lua_State *L) { return math_result(L, log10(arg1(L))); }
static int math_sin(lua_State *L) { return math_result(L, sin(arg1(L) * RAD_PER_DEG)); }
static int math_cos(lua_State *L) { return math_result(L, cos(arg1(L) * RAD_PER_DEG)); }
static int math_tan(lua_State *L) { return math_result(L, tan(arg1(L) * RAD_PER_DEG)); }
// The inverse functions scale the result, not the argument: asin(1) is pi/2, returned as 90. Input
// outside -1..1 gives NaN, not an error.
static int math_asin(lua_State *L) { return math_result(L, asin(arg1(L)) * DEG_PER_RAD); }
static int math_acos(lua_State *L) { return math_result(L, acos(arg1(L)) * DEG_PER_RAD); }
static int math_atan(lua_State *L) { return math_result(L, atan(arg1(L)) * DEG_PER_RAD); }
static int math_deg(lua_State *L) { return math_result(L, arg1(L) * DEG_PER_RAD); }
static int math_rad(lua_State *L) { return math_result(L, arg1(L) * RAD_PER_DEG); }

static int math_atan2(lua_State *L) {
  // Read into a local first, since C leaves the evaluation order of call arguments open; a bad
  // first argument is thus reported before a bad second.
  double y = luaL_check_number(L, 1);
  return math_result(L, atan2(y, luaL_check_number(L, 2)) * DEG_PER_RAD);
}

static int math_mod(lua_State *L) {
  double a = luaL_check_number(L, 1);
  // The result takes the sign of the dividend: -7 and 3 give -1.
  return math_result(L, fmod(a, luaL_check_number(L, 2)));
}

static int math_pow(lua_State *L) {
  double a = luaL_check_number(L, 1);
  return math_result(L, pow(a, luaL_check_number(L, 2)));
}

static int math_frexp(lua_State *L) {
  int e;
  // The fraction is pushed in its own statement so that e is set before it is read; 8 yields 0.5
  // and 4.
  lua_pushnumber(L, frexp(arg1(L), &e));
  lua_pushnumber(L, e);
  return 2;
}

static int math_ldexp(lua_State *L) {
  double m = luaL_check_number(L, 1);
  return math_result(L, ldexp(m, libU_checkint(L, 2)));
}

static int math_min(lua_State *L) {
  int n = lua_gettop(L);
  double d = luaL_check_number(L, 1);
  for (int i = 2; i <= n; i++) {
    double x = luaL_check_number(L, i);
    // A NaN after the first argument fails this comparison and is ignored; a NaN in first place
    // stays the result.
    if (x < d) d = x;
  }
  return math_result(L, d);
}

static int math_max(lua_State *L) {
  int n = lua_gettop(L);
  double d = luaL_check_number(L, 1);
  for (int i = 2; i <= n; i++) {
    double x = luaL_check_number(L, i);
    if (x > d) d = x;
  }
  return math_result(L, d);
}

static int math_random(lua_State *L) {
  // The modulo keeps r strictly below 1, so the scaled results below cannot pass their upper
  // bound.
  double r = (double)(rand() % RAND_MAX) / (double)RAND_MAX;
  switch (lua_gettop(L)) {
    case 0: return math_result(L, r);
    case 1: {
      int u = libU_checkint(L, 1);
      luaL_arg_check(L, 1 <= u, 1, "interval is empty");
      // With u = 6 and r = 0.5, floor(3) + 1 gives 4; the range is 1..u.
      return math_result(L, floor(r * u) + 1);
    }
    case 2: {
      int l = libU_checkint(L, 1);
      int u = libU_checkint(L, 2);
      luaL_arg_check(L, l <= u, 2, "interval is empty");
      // Widening u to double first keeps the span from overflowing int when l is very negative.
      // With 3, 5 and r = 0.5, floor(1.5) + 3 gives 4.
      return math_result(L, floor(r * ((double)u - l + 1)) + l);
    }
    default: lua_error(L, "wrong number of arguments"); return 0;
  }
}

static int math_randomseed(lua_State *L) {
  // The fraction is dropped, so 1.2 and 1.9 start the same sequence.
  srand((unsigned int)libU_checkint(L, 1));
  return 0;
}

static const struct luaL_reg math_funcs[] = {
    {"abs", math_abs},
    {"sin", math_sin},
    {"cos", math_cos},
    {"tan", math_tan},
    {"asin", math_asin},
    {"acos", math_acos},
    {"atan", math_atan},
    {"atan2", math_atan2},
    {"ceil", math_ceil},
    {"floor", math_floor},
    {"mod", math_mod},
    {"frexp", math_frexp},
    {"ldexp", math_ldexp},
    {"sqrt", math_sqrt},
    {"min", math_min},
    {"max", math_max},
    {"log", math_log},
    {"log10", math_log10},
    {"exp", math_exp},
    {"deg", math_deg},
    {"rad", math_rad},
    {"random", math_random},
    {"randomseed", math_randomseed},
};

LUALIB_API void lua_mathlibopen(lua_State *L) {
  luaL_openl(L, math_funcs);
  // Not in the table: it becomes the handler for `^` on numbers, and must be pushed just before
  // lua_settagmethod takes it.
  lua_pushcfunction(L, math_pow);
  lua_settagmethod(L, LUA_TNUMBER, "pow");
  lua_pushnumber(L, MATH_PI);
  lua_setglobal(L, "PI");
}
