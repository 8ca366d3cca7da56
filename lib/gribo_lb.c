/*
** gribo_lb.c -- opening the library in a state, registry access and the
** C functions behind the script-side library module gribo (its binding,
** gribo_bd, is generated from gribo.pkg).
**
** The module's wrappers hand over stack positions, 0 for an absent
** argument. Position 0 is never read as a slot: type, base and cast give
** their neutral result for it ("[no object]", nil, nil); using, foreach,
** class and instance, which would do nothing sensible, raise the "#f"
** error of their script name.
*/
#include <limits.h>

#include "gribo_int.h"

void griboI_setregistry(lua_State *L, const char *key) {
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_pushvalue(L, -3);
  lua_settable(L, -3);
  lua_pop(L, 2);
}

void griboI_getregistry(lua_State *L, const char *key) {
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_gettable(L, -2);
  lua_remove(L, -2);
}

int gribo_open(lua_State *L) {
  griboI_getregistry(L, GRIBO_REG_OPEN);
  if (lua_isnil(L, -1)) {
    lua_pushnumber(L, 1);
    griboI_setregistry(L, GRIBO_REG_OPEN);
    griboI_tt_init(L);
    griboI_tm_init(L);
    lua_getglobal(L, "foreach");
    griboI_setregistry(L, GRIBO_REG_FOREACH);
    gribo_gribo_open(L);
  }
  lua_pop(L, 1);
  return 1;
}

int gribo_tag(lua_State *L, const char *type) {
  int tag = griboI_tc_find(L, type);
  return tag != 0 ? tag : griboI_tt_gettag(L, type);
}

const char *gribo_type(lua_State *L, int lo) { return griboI_tt_getobjtype(L, lo); }

/* Raises the "#f" error of the module function name for argument narg,
   at position lo, when it is not what is expected. */
static void argerror(lua_State *L, int narg, int lo, const char *expected, const char *name) {
  griboI_eh_set(L, narg, griboI_tt_getobjtype(L, lo), expected);
  lua_pushstring(L, "#ferror in function '");
  lua_pushstring(L, name);
  lua_pushstring(L, "'.");
  lua_concat(L, 3);
  gribo_error(L, lua_tostring(L, -1));
}

static int istable(lua_State *L, int lo) { return !griboI_isabsent(L, lo) && lua_istable(L, lo); }

void gribo_using(lua_State *L, int lo) {
  if (griboI_isabsent(L, lo)) argerror(L, 1, lo, "table", "using");
  griboI_tm_using(L, lo);
}

/* Called by Lua's foreach for each pair (key, value; upvalue: the script's
   function). Fields of the library (keys beginning with '.') are skipped.
   A failed call has been reported; a non-nil result stops the iteration,
   so that the error is reported once. */
static int filter(lua_State *L) {
  int func = lua_gettop(L);
  if (lua_type(L, 1) == LUA_TSTRING && lua_tostring(L, 1)[0] == '.') return 0;
  lua_pushvalue(L, func);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  if (lua_call(L, 2, 1) != 0) lua_pushnumber(L, 1);
  return 1;
}

void gribo_foreach(lua_State *L, int lo, int f) {
  lo = griboI_absindex(L, lo);
  f = griboI_absindex(L, f);
  if (griboI_isabsent(L, lo)) argerror(L, 1, lo, "table", "foreach");
  if (griboI_isabsent(L, f)) argerror(L, 2, f, "function", "foreach");
  griboI_getregistry(L, GRIBO_REG_FOREACH);
  if (griboI_tt_isusertype(L, lo)) {
    griboI_tm_pushmate(L, lo);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 2);
      return;
    }
  } else lua_pushvalue(L, lo);
  lua_pushvalue(L, f);
  lua_pushcclosure(L, filter, 1);
  lua_call(L, 2, 1);
}

/* Replaces the table at position at by its raw ".base" field. */
static void nextbase(lua_State *L, int at) {
  lua_pushstring(L, ".base");
  lua_rawget(L, at);
  lua_remove(L, at);
  lua_insert(L, at);
}

/* Whether the ".base" chain that starts at position lo reaches the value
   at position c. A slow walker at half speed ends the walk on a chain that
   runs in a circle without reaching c (possible through raw stores). */
static int reaches(lua_State *L, int lo, int c) {
  int top = lua_gettop(L), found = 0, steps = 0;
  int slow = top + 1, fast = top + 2;
  lua_pushvalue(L, lo);
  lua_pushvalue(L, lo);
  while (lua_istable(L, fast)) {
    if (lua_equal(L, fast, c)) {
      found = 1;
      break;
    }
    nextbase(L, fast);
    if (++steps % 2 == 0) {
      nextbase(L, slow);
      if (lua_equal(L, slow, fast) && lua_istable(L, fast)) break;
    }
  }
  lua_settop(L, top);
  return found;
}

void gribo_class(lua_State *L, int lo, int base) {
  int tag;
  lo = griboI_absindex(L, lo);
  base = griboI_absindex(L, base);
  if (!istable(L, lo)) argerror(L, 1, lo, "table", "class");
  if (istable(L, base) && reaches(L, base, lo))
    gribo_error(L, "invalid 'base' in function 'gribo_class': a class cannot be its own base.");
  tag = lua_newtag(L);
  griboI_tm_setclass(L, lo);
  griboI_tm_linstance(L, tag, lo);
  lua_pushstring(L, ".base");
  if (griboI_isabsent(L, base)) lua_pushnil(L);
  else lua_pushvalue(L, base);
  lua_rawset(L, lo);
  lua_pushstring(L, ".itag");
  lua_pushnumber(L, tag);
  lua_rawset(L, lo);
}

/* The instance tag of the script class at classobj, 0 when it is none: a
   tag that class made for this very table (a forged ".itag" could give a
   table the tag of a bound type, which C code would take for an object). */
static int instancetag(lua_State *L, int classobj) {
  int tag;
  double field;
  if (!istable(L, classobj)) return 0;
  lua_pushstring(L, ".itag");
  lua_gettable(L, classobj);
  field = lua_tonumber(L, -1);
  lua_pop(L, 1);
  /* a script may store any number there: only a tag converts */
  if (!(field >= 1 && field <= INT_MAX)) return 0;
  tag = (int)field;
  if (tag == 0) return 0;
  griboI_getregistry(L, GRIBO_REG_CLASS);
  lua_pushnumber(L, tag);
  lua_rawget(L, -2);
  if (!lua_equal(L, -1, classobj)) tag = 0;
  lua_pop(L, 2);
  return tag;
}

void gribo_instance(lua_State *L, int lo, int classobj) {
  int tag;
  lo = griboI_absindex(L, lo);
  classobj = griboI_absindex(L, classobj);
  /* Only tables: a userdata given another tag would stop being the
     object of its address and type. */
  if (!istable(L, lo)) argerror(L, 1, lo, "table", "instance");
  tag = instancetag(L, classobj);
  if (tag == 0) gribo_error(L, "unregistered 'classobj' in function 'gribo_instance'.");
  lua_pushvalue(L, lo);
  lua_settag(L, tag);
  lua_pop(L, 1);
}

int gribo_base(lua_State *L, int lo) {
  lo = griboI_absindex(L, lo);
  if (griboI_tt_isusertype(L, lo)) griboI_tm_pushclass(L, lo);
  else if (istable(L, lo)) {
    lua_pushstring(L, ".base");
    lua_rawget(L, lo);
  } else return 0;
  return lua_gettop(L);
}

/* The tag of T for the tag of const T, else 0. */
static int plaintag(lua_State *L, int tag) {
  int plain;
  griboI_getregistry(L, GRIBO_REG_CONST);
  lua_pushnumber(L, tag);
  lua_rawget(L, -2);
  plain = (int)lua_tonumber(L, -1);
  lua_pop(L, 2);
  return plain;
}

/* Whether tag, registered for the name type, is the tag of a bound type T
   or const T. */
static int isobjecttag(lua_State *L, const char *type, int tag) {
  int ctag;
  if (plaintag(L, tag) != 0) return 1;
  lua_pushstring(L, "const ");
  lua_pushstring(L, type);
  lua_concat(L, 2);
  ctag = griboI_tt_gettag(L, lua_tostring(L, -1));
  lua_pop(L, 1);
  return ctag != 0 && plaintag(L, ctag) == tag;
}

/* Whether the value at lo is an object that was deleted. */
static int isdeleted(lua_State *L, int lo) { return lua_tag(L, lo) == griboI_gettag(L, GRIBO_TAG_DELETED); }

int gribo_cast(lua_State *L, int lo, const char *type) {
  int tag;
  lo = griboI_absindex(L, lo);
  if (griboI_isabsent(L, lo) || !lua_isuserdata(L, lo)) return 0;
  /* A view would reach the released memory. */
  if (isdeleted(L, lo)) lua_error(L, "use of a deleted object");
  tag = type != NULL ? griboI_tt_gettag(L, type) : 0;
  /* Names of other kinds of value (numbers, class tables, modules) would
     make a userdata that Lua or the library's events take for one of them. */
  if (tag != 0 && !isobjecttag(L, type, tag)) {
    lua_pushstring(L, "invalid type '");
    lua_pushstring(L, type);
    lua_pushstring(L, "' in function 'cast': not a bound type.");
    lua_concat(L, 3);
    gribo_error(L, lua_tostring(L, -1));
  }
  gribo_pushusertype(L, lua_touserdata(L, lo), tag);
  return lua_gettop(L);
}

void gribo_takeownership(lua_State *L, int lo) {
  if (!griboI_tt_isusertype(L, lo) || isdeleted(L, lo))
    gribo_error(L, "cannot take ownership of specified obejct.");
  griboI_tm_takeownership(L, lua_touserdata(L, lo), lua_tag(L, lo));
}
