/*
** gribo_tt.c -- type registry (names and tags, const map, hierarchy) and
** the type tests that wrappers make before converting arguments.
*/
#include <stdio.h>
#include <string.h>

#include "gribo_int.h"

static char concat_buffer[GRIBO_BUFSIZE];

static char array_provided[GRIBO_BUFSIZE];
static char array_expected[GRIBO_BUFSIZE];

/* Pushes t[key] of the registry table under tkey, key being a number. */
static void gettablei(lua_State *L, const char *tkey, int key) {
  griboI_getregistry(L, tkey);
  lua_pushnumber(L, key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

static int tonumberentry(lua_State *L) {
  int n = (int)lua_tonumber(L, -1);
  lua_pop(L, 1);
  return n;
}

void griboI_tt_init(lua_State *L) {
  griboI_tc_init(L);
  lua_newtable(L);
  griboI_setregistry(L, GRIBO_REG_ITYPE);
  lua_newtable(L);
  griboI_setregistry(L, GRIBO_REG_ITAG);
  lua_newtable(L);
  griboI_setregistry(L, GRIBO_REG_CONST);
  lua_newtable(L);
  griboI_setregistry(L, GRIBO_REG_HIERARCHY);
  griboI_tt_register(L, LUA_TNIL, "nil");
  griboI_tt_register(L, LUA_TNUMBER, "number");
  griboI_tt_register(L, LUA_TSTRING, "string");
  griboI_tt_register(L, LUA_TUSERDATA, "userdata");
  griboI_tt_register(L, LUA_TTABLE, "table");
  griboI_tt_register(L, LUA_TFUNCTION, "function");
  griboI_tt_register(L, lua_newtag(L), "bool");
}

void griboI_tt_register(lua_State *L, int tag, const char *name) {
  griboI_tc_clear(L);
  griboI_getregistry(L, GRIBO_REG_ITYPE);
  lua_pushnumber(L, tag);
  lua_pushstring(L, name);
  lua_settable(L, -3);
  lua_pop(L, 1);
  griboI_getregistry(L, GRIBO_REG_ITAG);
  lua_pushstring(L, name);
  lua_pushnumber(L, tag);
  lua_settable(L, -3);
  lua_pop(L, 1);
}

int griboI_tt_gettag(lua_State *L, const char *name) {
  int tag = griboI_tc_find(L, name);
  if (tag != 0) return tag;
  griboI_getregistry(L, GRIBO_REG_ITAG);
  lua_pushstring(L, name);
  lua_gettable(L, -2);
  tag = (int)lua_tonumber(L, -1);
  lua_pop(L, 2);
  griboI_tc_store(L, name, tag);
  return tag;
}

/* The name registered for a tag; the text lives in the registry. */
static const char *gettype(lua_State *L, int tag) {
  const char *name;
  gettablei(L, GRIBO_REG_ITYPE, tag);
  name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "[undefined]";
  lua_pop(L, 1);
  return name;
}

const char *griboI_tt_getobjtype(lua_State *L, int lo) {
  if (griboI_isabsent(L, lo)) return "[no object]";
  return gettype(L, lua_tag(L, lo));
}

void gribo_usertype(lua_State *L, const char *type) {
  const char *ctype;
  int known, tag, ctag;
  griboI_getregistry(L, GRIBO_REG_ITAG);
  lua_pushstring(L, type);
  lua_rawget(L, -2);
  known = !lua_isnil(L, -1);
  lua_pop(L, 2);
  if (known) return;
  ctype = griboI_tt_concat("const ", type);
  tag = lua_newtag(L);
  ctag = lua_newtag(L);
  griboI_tt_register(L, tag, type);
  griboI_tt_register(L, ctag, ctype);
  griboI_getregistry(L, GRIBO_REG_CONST);
  lua_pushnumber(L, ctag);
  lua_pushnumber(L, tag);
  lua_settable(L, -3);
  lua_pop(L, 1);
  griboI_tm_usertype(L, tag);
  griboI_tm_usertype(L, ctag);
}

void griboI_tt_class(lua_State *L, int lo, const char *name, const char *base) {
  int tag, ctag, btag, cbtag;
  lo = griboI_absindex(L, lo);
  tag = griboI_tt_gettag(L, name);
  ctag = griboI_tt_gettag(L, griboI_tt_concat("const ", name));
  griboI_tm_instance(L, tag, lo);
  griboI_tm_instance(L, ctag, lo);
  if (*base == '\0') return;
  btag = griboI_tt_gettag(L, base);
  cbtag = griboI_tt_gettag(L, griboI_tt_concat("const ", base));
  griboI_tt_sethierarchy(L, tag, btag);
  griboI_tt_sethierarchy(L, ctag, cbtag);
}

void griboI_tt_sethierarchy(lua_State *L, int tag, int btag) {
  griboI_getregistry(L, GRIBO_REG_HIERARCHY);
  lua_pushnumber(L, tag);
  lua_pushnumber(L, btag);
  lua_settable(L, -3);
  lua_pop(L, 1);
}

int griboI_tt_basetag(lua_State *L, int tag) {
  gettablei(L, GRIBO_REG_HIERARCHY, tag);
  return tonumberentry(L);
}

int griboI_tt_isconst(lua_State *L, int tag) {
  gettablei(L, GRIBO_REG_CONST, tag);
  return tonumberentry(L) != 0;
}

/* The tag of const T for T, of T for const T; 0 for other tags. */
int griboI_tt_variant(lua_State *L, int tag) {
  const char *name;
  gettablei(L, GRIBO_REG_CONST, tag);
  if (lua_isnumber(L, -1)) return tonumberentry(L);
  lua_pop(L, 1);
  name = gettype(L, tag);
  if (strncmp(name, "const ", 6) == 0 || strcmp(name, "[undefined]") == 0) return 0;
  return griboI_tt_gettag(L, griboI_tt_concat("const ", name));
}

/* Joined texts that do not fit end the process, in every build mode:
   writing on would overrun the shared buffer. */
const char *griboI_tt_concat(const char *s1, const char *s2) {
  size_t n1 = strlen(s1), n2 = strlen(s2);
  if (n1 + n2 >= GRIBO_BUFSIZE) {
    fprintf(stderr, "gribo: assertion failed: strlen(s1)+strlen(s2)<8192\n");
    abort();
  }
  memcpy(concat_buffer, s1, n1);
  memcpy(concat_buffer + n1, s2, n2 + 1);
  return concat_buffer;
}

int griboI_tt_isusertype(lua_State *L, int lo) {
  int tag;
  if (griboI_isabsent(L, lo) || !lua_isuserdata(L, lo)) return 0;
  tag = lua_tag(L, lo);
  if (tag == LUA_TUSERDATA) return 0;
  gettablei(L, GRIBO_REG_ITYPE, tag);
  tag = lua_isstring(L, -1);
  lua_pop(L, 1);
  return tag;
}

/* The base tag of a tag; hierarchy table at position h. */
static int basetag(lua_State *L, int h, int tag) {
  lua_pushnumber(L, tag);
  lua_rawget(L, h);
  return tonumberentry(L);
}

/* What a tag accepts: the rule behind every type test of a generated
   wrapper (the generator picks the tag per kind of type in its _kinds
   table; gribo.h inlines the exact-tag case, tests/lib/fast_test.cpp
   checks that both give the same answers). Nil passes for a string,
   userdata or user type, not for a number, table or function; a number
   passes for a string and for bool, a string that reads as a number for a
   number, any userdata for LUA_TUSERDATA; a const type accepts its
   non-const type, and a class its derived classes. */
static int istype(lua_State *L, int lo, int t) {
  int tag = lua_tag(L, lo);
  int c, b, h, pass;
  if (tag == t) return 1;
  if (lua_isnil(L, lo) && t != LUA_TNUMBER && t != LUA_TTABLE && t != LUA_TFUNCTION) return 1;
  if (t == LUA_TSTRING && lua_isstring(L, lo)) return 1;
  if (t == LUA_TNUMBER && lua_isnumber(L, lo)) return 1;
  if (t == LUA_TUSERDATA && lua_isuserdata(L, lo)) return 1;
  /* the bool tag is looked up only when it can decide */
  if (tag == LUA_TNUMBER && t == griboI_tt_gettag(L, "bool")) return 1;
  gettablei(L, GRIBO_REG_CONST, t);
  c = tonumberentry(L);
  if (c != 0 && tag == c) return 1;
  griboI_getregistry(L, GRIBO_REG_HIERARCHY);
  h = lua_gettop(L);
  pass = 0;
  for (b = basetag(L, h, tag); b != 0; b = basetag(L, h, b)) {
    if (b == t || (c != 0 && b == c)) {
      pass = 1;
      break;
    }
  }
  lua_pop(L, 1);
  return pass;
}

int gribo_istype(lua_State *L, int narg, int tag, int def) {
  if (griboI_isabsent(L, narg)) {
    if (def != 0) return 1;
  } else if (istype(L, narg, tag)) return 1;
  {
    const char *expected = gettype(L, tag);
    griboI_eh_set(L, narg, griboI_tt_getobjtype(L, narg), expected);
  }
  return 0;
}

/* The element test of both array tests; nilfails: a nil element fails
   unless there is a default. */
static int arraytest(lua_State *L, int narg, int tag, int dim, int def, int nilfails) {
  int i;
  narg = griboI_absindex(L, narg);
  for (i = 1; i <= dim; i++) {
    int pass;
    lua_pushnumber(L, i);
    lua_gettable(L, narg);
    if (lua_isnil(L, -1)) pass = def != 0 || (!nilfails && istype(L, lua_gettop(L), tag));
    else pass = istype(L, lua_gettop(L), tag);
    if (!pass) {
      snprintf(array_provided, sizeof array_provided, "array of %s", griboI_tt_getobjtype(L, lua_gettop(L)));
      lua_pop(L, 1);
      snprintf(array_expected, sizeof array_expected, "array of %s (dimension=%d)", gettype(L, tag), dim);
      griboI_eh_set(L, narg, array_provided, array_expected);
      return 0;
    }
    lua_pop(L, 1);
  }
  return 1;
}

int gribo_arrayistype(lua_State *L, int narg, int tag, int dim, int def) {
  return arraytest(L, narg, tag, dim, def, 0);
}

/* As gribo_istype, for an object passed by value or by reference: nil,
   which converts to a null pointer, fails. */
int gribo_isobject(lua_State *L, int narg, int tag, int def) {
  if (!griboI_isabsent(L, narg) && lua_isnil(L, narg)) {
    const char *expected = gettype(L, tag);
    griboI_eh_set(L, narg, griboI_tt_getobjtype(L, narg), expected);
    return 0;
  }
  return gribo_istype(L, narg, tag, def);
}

/* As gribo_arrayistype, for elements held by value: a nil element fails
   unless the parameter has a default. */
int gribo_arrayisobject(lua_State *L, int narg, int tag, int dim, int def) {
  return arraytest(L, narg, tag, dim, def, 1);
}

int gribo_isnoobj(lua_State *L, int narg) {
  if (griboI_isabsent(L, narg)) return 1;
  griboI_eh_set(L, narg, griboI_tt_getobjtype(L, narg), "[no object]");
  return 0;
}
