/*
** gribo_gp.c -- conversions between Lua values and C values: arguments,
** results, and the elements of table arguments.
*/
#include "gribo_int.h"

static int tobool(lua_State *L, int lo) { return !lua_isnil(L, lo) && lua_tonumber(L, lo) != 0; }

/* Arguments */

double gribo_getnumber(lua_State *L, int narg, double def) {
  return griboI_isabsent(L, narg) ? def : lua_tonumber(L, narg);
}

const char *gribo_getstring(lua_State *L, int narg, const char *def) {
  return griboI_isabsent(L, narg) ? def : lua_tostring(L, narg);
}

void *gribo_getuserdata(lua_State *L, int narg, void *def) {
  return griboI_isabsent(L, narg) ? def : lua_touserdata(L, narg);
}

void *gribo_getusertype(lua_State *L, int narg, void *def) { return gribo_getuserdata(L, narg, def); }

int gribo_getvalue(lua_State *L, int narg, int def) { return griboI_isabsent(L, narg) ? def : narg; }

int gribo_getbool(lua_State *L, int narg, int def) {
  return griboI_isabsent(L, narg) ? def : tobool(L, narg);
}

/* Elements of a table argument: each pushes the element, converts it and
   pops it again, so the stack is as it was, except where a result must
   stay valid (a number read as a string, a value kept by its position). */

static int getfield(lua_State *L, int lo, int index) {
  lua_pushnumber(L, index);
  lua_gettable(L, lo);
  return !lua_isnil(L, -1);
}

double gribo_getfieldnumber(lua_State *L, int lo, int index, double def) {
  double v = getfield(L, lo, index) ? lua_tonumber(L, -1) : def;
  lua_pop(L, 1);
  return v;
}

/* A string element stays alive in its table. A number element is
   converted into a new string that nothing else holds, so it is left on
   the stack, above the arguments, until the wrapper returns. */
const char *gribo_getfieldstring(lua_State *L, int lo, int index, const char *def) {
  const char *v;
  if (!getfield(L, lo, index)) {
    lua_pop(L, 1);
    return def;
  }
  if (lua_type(L, -1) == LUA_TNUMBER) return lua_tostring(L, -1);
  v = lua_tostring(L, -1);
  lua_pop(L, 1);
  return v;
}

void *gribo_getfielduserdata(lua_State *L, int lo, int index, void *def) {
  void *v = getfield(L, lo, index) ? lua_touserdata(L, -1) : def;
  lua_pop(L, 1);
  return v;
}

void *gribo_getfieldusertype(lua_State *L, int lo, int index, void *def) {
  return gribo_getfielduserdata(L, lo, index, def);
}

/* A present element stays on the stack, above the arguments, so that the
   returned position designates it until the wrapper returns. */
int gribo_getfieldvalue(lua_State *L, int lo, int index, int def) {
  if (getfield(L, lo, index)) return lua_gettop(L);
  lua_pop(L, 1);
  return def;
}

int gribo_getfieldbool(lua_State *L, int lo, int index, int def) {
  int v = getfield(L, lo, index) ? tobool(L, -1) : 0;
  (void)def;
  lua_pop(L, 1);
  return v;
}

/* Results */

void gribo_pushnumber(lua_State *L, double value) { lua_pushnumber(L, value); }

void gribo_pushstring(lua_State *L, const char *value) {
  if (value == NULL) lua_pushnil(L);
  else lua_pushstring(L, value);
}

void gribo_pushuserdata(lua_State *L, void *value) { gribo_pushusertype(L, value, LUA_TUSERDATA); }

void gribo_pushusertype(lua_State *L, void *value, int tag) {
  if (value == NULL) lua_pushnil(L);
  else {
    lua_pushusertag(L, value, tag);
    griboI_tm_noteview(L, value, tag);
  }
}

void gribo_pushvalue(lua_State *L, int lo) {
  if (lo == 0) lua_pushnil(L);
  else lua_pushvalue(L, lo);
}

void gribo_pushbool(lua_State *L, int value) {
  if (value == 0) lua_pushnil(L);
  else lua_pushnumber(L, value);
}

/* Writing elements of a table argument */

void gribo_pushfieldnumber(lua_State *L, int lo, int index, double v) {
  lua_pushnumber(L, index);
  gribo_pushnumber(L, v);
  lua_settable(L, lo);
}

void gribo_pushfieldstring(lua_State *L, int lo, int index, const char *v) {
  lua_pushnumber(L, index);
  gribo_pushstring(L, v);
  lua_settable(L, lo);
}

void gribo_pushfielduserdata(lua_State *L, int lo, int index, void *v) {
  lua_pushnumber(L, index);
  gribo_pushuserdata(L, v);
  lua_settable(L, lo);
}

void gribo_pushfieldusertype(lua_State *L, int lo, int index, void *v, int tag) {
  lua_pushnumber(L, index);
  gribo_pushusertype(L, v, tag);
  lua_settable(L, lo);
}

void gribo_pushfieldvalue(lua_State *L, int lo, int index, int v) {
  lua_pushnumber(L, index);
  gribo_pushvalue(L, v);
  lua_settable(L, lo);
}

void gribo_pushfieldbool(lua_State *L, int lo, int index, int v) {
  lua_pushnumber(L, index);
  gribo_pushbool(L, v);
  lua_settable(L, lo);
}
