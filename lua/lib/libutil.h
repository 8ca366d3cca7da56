/*
 * libutil.h -- helpers shared by the standard library sources (not installed).
 */
#ifndef libutil_h
#define libutil_h

#include <limits.h>
#include <math.h>

#include "lua.h"
#include "lauxlib.h"

/* C truncation toward zero, without the undefined behaviour of an
   out-of-range cast: values outside int (and NaN) give INT_MIN, as x86 does. */
static inline int libU_toint(double d) {
  if (d >= -2147483648.0 && d < 2147483648.0) return (int)d;
  return INT_MIN;
}

static inline long libU_tolong(double d) {
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return (long)d;
  return LONG_MIN;
}

static inline int libU_checkint(lua_State *L, int n) { return libU_toint(luaL_check_number(L, n)); }

/* An absent argument takes the default; a present one must be a number. */
static inline int libU_optint(lua_State *L, int n, int def) {
  return lua_gettop(L) >= n ? libU_checkint(L, n) : def;
}

static inline long libU_checklong(lua_State *L, int n) { return libU_tolong(luaL_check_number(L, n)); }

static inline long libU_optlong(lua_State *L, int n, long def) {
  return lua_gettop(L) >= n ? libU_checklong(L, n) : def;
}

#endif
