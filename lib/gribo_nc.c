/*
** gribo_nc.c -- tests of the numbers that generated code converts to an
** integer C type, and of the dimensions of variable-size array arguments.
**
** An integer type is described by GRIBO_INTTYPE (gribo.h): its size in
** bytes, negative for a signed type. A number fits the type when its value
** truncated toward zero lies in the type's range; the cast that follows
** the test is then defined. NaN and the infinities never fit. A failed
** test records what was provided and expected, as the type tests do.
*/
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "gribo_int.h"

static char text_provided[GRIBO_BUFSIZE];
static char text_expected[GRIBO_BUFSIZE];

/* Bytes of the type, as the range computation uses them (1 to 8). */
static int typebytes(int type) {
  int bytes = type < 0 ? -type : type;
  if (bytes < 1) return 1;
  return bytes > 8 ? 8 : bytes;
}

/* Whether the truncated value of v lies in the type's range. The bounds
   are powers of two, exact as doubles, with the upper bound excluded. */
static int fits(double v, int type) {
  int bits = 8 * typebytes(type);
  double t = trunc(v);
  if (type < 0) return t >= -ldexp(1.0, bits - 1) && t < ldexp(1.0, bits - 1);
  return t >= 0.0 && t < ldexp(1.0, bits);
}

/* The range of the type, as "number in {lowest}..{highest}". */
static const char *rangetext(int type) {
  static char text[64];
  int bits = 8 * typebytes(type);
  unsigned long long high;
  if (type < 0) {
    high = ((unsigned long long)1 << (bits - 1)) - 1;
    snprintf(text, sizeof text, "number in -%llu..%llu", high + 1, high);
  } else {
    high = bits == 64 ? ~0ULL : ((unsigned long long)1 << bits) - 1;
    snprintf(text, sizeof text, "number in 0..%llu", high);
  }
  return text;
}

/* A number as Lua writes it; every NaN reads "nan". */
static void numbertext(char *buffer, size_t size, const char *prefix, double v) {
  if (v != v) snprintf(buffer, size, "%snan", prefix);
  else snprintf(buffer, size, "%s%.14g", prefix, v);
}

int gribo_isinteger(lua_State *L, int narg, int type, int def) {
  double v;
  if (!gribo_istype(L, narg, LUA_TNUMBER, def)) return 0;
  if (griboI_isabsent(L, narg)) return 1;
  v = lua_tonumber(L, narg);
  if (fits(v, type)) return 1;
  numbertext(text_provided, sizeof text_provided, "number ", v);
  griboI_eh_set(L, narg, text_provided, rangetext(type));
  return 0;
}

int gribo_arrayisinteger(lua_State *L, int narg, int type, int dim, int def) {
  int i;
  if (!gribo_arrayistype(L, narg, LUA_TNUMBER, dim, def)) return 0;
  narg = griboI_absindex(L, narg);
  for (i = 1; i <= dim; i++) {
    double v;
    lua_pushnumber(L, i);
    lua_gettable(L, narg);
    v = lua_tonumber(L, -1);
    if (!lua_isnil(L, -1) && !fits(v, type)) {
      lua_pop(L, 1);
      numbertext(text_provided, sizeof text_provided, "array of number ", v);
      snprintf(text_expected, sizeof text_expected, "array of %s (dimension=%d)", rangetext(type), dim);
      griboI_eh_set(L, narg, text_provided, text_expected);
      return 0;
    }
    lua_pop(L, 1);
  }
  return 1;
}

int gribo_isdimension(lua_State *L, int narg, double dim) {
  char expected[64];
  if (dim >= 0 && dim <= INT_MAX && dim == trunc(dim)) return 1;
  numbertext(text_provided, sizeof text_provided, "array of dimension ", dim);
  snprintf(expected, sizeof expected, "array of dimension 0..%d", INT_MAX);
  griboI_eh_set(L, narg, text_provided, expected);
  return 0;
}
