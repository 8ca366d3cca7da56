/*
** gribo_rg.c -- registration: the functions that a binding's open function
** calls to install functions, constants, variables, arrays, modules and
** classes as globals or as fields of module and class tables.
*/
#include <stdio.h>
#include <string.h>

#include "gribo_int.h"

static char array_message[GRIBO_BUFSIZE];

/* Stores the value on top as the global name, raw: registering a name
   again (a binding opened twice, two bindings of one name) replaces what it
   held without running the events of the old value, such as the setter of
   a bound variable. Pops the value. */
static void setglobalraw(lua_State *L, const char *name) {
  lua_getglobals(L);
  lua_pushstring(L, name);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

/* Stores the value on top under name, in the parent table or as a global;
   pops the value. */
static void store(lua_State *L, const char *parent, const char *name) {
  if (parent == NULL) {
    setglobalraw(L, name);
    return;
  }
  lua_getglobal(L, parent);
  lua_pushstring(L, name);
  lua_pushvalue(L, -3);
  lua_settable(L, -3);
  lua_pop(L, 2);
}

/* A class table: only class tables have an ".array" table. */
static int isclass(lua_State *L, const char *name) {
  int yes;
  lua_getglobal(L, name);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  griboI_rawfield(L, lua_gettop(L), ".array");
  yes = lua_istable(L, -1);
  lua_pop(L, 2);
  return yes;
}

/* A class's "delete" forgets the object once the destructor has run. */
void gribo_function(lua_State *L, const char *parent, const char *name, lua_CFunction func) {
  if (parent != NULL && strcmp(name, "delete") == 0 && isclass(L, parent)) griboI_tm_pushdelete(L, func);
  else lua_pushcfunction(L, func);
  store(L, parent, name);
}

void gribo_constant(lua_State *L, const char *parent, const char *name, double value) {
  lua_pushnumber(L, value);
  store(L, parent, name);
}

static void setfunction(lua_State *L, int t, const char *key, lua_CFunction f) {
  lua_pushstring(L, key);
  lua_pushcfunction(L, f);
  lua_settable(L, t);
}

static void newfield(lua_State *L, int t, const char *key) {
  lua_pushstring(L, key);
  lua_newtable(L);
  lua_settable(L, t);
}

/* The accessor table field key of the class table at t is watched by the
   member cache. */
static void watchfield(lua_State *L, int t, const char *key) {
  griboI_rawfield(L, t, key);
  griboI_mc_watch(L, -1);
  lua_pop(L, 1);
}

void gribo_globalvar(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set) {
  lua_newtable(L);
  setfunction(L, lua_gettop(L), ".get", get);
  if (set != NULL) setfunction(L, lua_gettop(L), ".set", set);
  lua_pushvalue(L, -1);
  setglobalraw(L, name);
  griboI_tm_global(L, lua_gettop(L));
  lua_pop(L, 1);
}

/* Pops the value on top; a C function joins the accessors that run as
   plain calls in the form given (the value as stored: every push of a C
   function makes a new value). */
static void markdirect(lua_State *L, int form) {
  if (lua_iscfunction(L, -1)) {
    griboI_getregistry(L, GRIBO_REG_DIRECT);
    lua_insert(L, -2);
    lua_pushnumber(L, form);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

static void genglobalvar(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set, int setform) {
  int t;
  gribo_globalvar(L, name, get, set);
  lua_getglobals(L);
  griboI_rawfield(L, lua_gettop(L), name);
  t = lua_gettop(L);
  griboI_rawfield(L, t, ".get");
  markdirect(L, GRIBO_SET_MOVED);
  griboI_rawfield(L, t, ".set");
  markdirect(L, setform);
  lua_pop(L, 2);
}

void gribo_genglobalvar(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set) {
  genglobalvar(L, name, get, set, GRIBO_SET_MOVED);
}

void gribo_eventglobalvar(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set) {
  genglobalvar(L, name, get, set, GRIBO_SET_INPLACE);
}

/* Pushes the entry name of the accessor table field of the table on top. */
static void accessorof(lua_State *L, const char *field, const char *name) {
  lua_pushstring(L, field);
  lua_gettable(L, -2);
  if (lua_istable(L, -1)) griboI_rawfield(L, lua_gettop(L), name);
  else lua_pushnil(L);
  lua_remove(L, -2);
}

void gribo_gentablevar(lua_State *L, const char *parent, const char *name, lua_CFunction get,
                       lua_CFunction set) {
  gribo_tablevar(L, parent, name, get, set);
  lua_getglobal(L, parent);
  accessorof(L, ".get", name);
  markdirect(L, GRIBO_SET_MOVED);
  accessorof(L, ".set", name);
  markdirect(L, GRIBO_SET_MOVED);
  lua_pop(L, 1);
}

/* Sets name to f in the accessor table field of the parent on top. */
static void setaccessor(lua_State *L, const char *field, const char *name, lua_CFunction f) {
  lua_pushstring(L, field);
  lua_gettable(L, -2);
  setfunction(L, lua_gettop(L), name, f);
  lua_pop(L, 1);
}

void gribo_tablevar(lua_State *L, const char *parent, const char *name, lua_CFunction get,
                    lua_CFunction set) {
  lua_getglobal(L, parent);
  setaccessor(L, ".get", name, get);
  if (set != NULL) setaccessor(L, ".set", name, set);
  lua_pop(L, 1);
}

/* Element events of member arrays: the generated accessor, called only when
   the proxy's object is a live userdata, and for a write only when it is
   not a const object. A proxy reached through a class table has that table
   as its object: the accessor of a static array does not read it, that of
   a member array finds no object there and refuses the access. (proxy,
   index [, value], accessor, deleted-object tag) */
static int member_element(lua_State *L) {
  lua_CFunction accessor = lua_tocfunction(L, -2);
  int deleted = (int)lua_tonumber(L, -1);
  lua_pop(L, 2);
  griboI_rawfield(L, 1, ".self");
  if (lua_istable(L, -1)) {
    lua_pop(L, 1);
    return accessor(L);
  }
  if (!lua_isuserdata(L, -1)) lua_error(L, "invalid 'self' in accessing array");
  if (lua_tag(L, -1) == deleted) lua_error(L, "use of a deleted object");
  if (lua_gettop(L) == 4 && griboI_tt_isconst(L, lua_tag(L, -1))) griboI_const_array(L);
  lua_pop(L, 1);
  if (accessor(L) == 0) return 0;
  if (lua_isuserdata(L, -1)) /* an element inside the object */
  {
    int element = lua_gettop(L);
    griboI_rawfield(L, 1, ".self");
    griboI_tm_keep(L, -1, element);
    lua_pop(L, 1);
  }
  return 1;
}

static void setelement(lua_State *L, int tag, const char *event, lua_CFunction f, int member) {
  lua_pushcfunction(L, f);
  if (member) {
    lua_pushnumber(L, griboI_gettag(L, GRIBO_TAG_DELETED));
    lua_pushcclosure(L, member_element, 2);
  }
  lua_settagmethod(L, tag, event);
}

/* Pushes a new table with a new tag whose element events are get and set. */
static void newproxy(lua_State *L, lua_CFunction get, lua_CFunction set, lua_CFunction readonly, int member) {
  int tag = lua_newtag(L);
  lua_newtable(L);
  lua_settag(L, tag);
  setelement(L, tag, "gettable", get, member);
  setelement(L, tag, "settable", set != NULL ? set : readonly, member && set != NULL);
}

void gribo_globalarray(lua_State *L, const char *name, lua_CFunction get, lua_CFunction set) {
  newproxy(L, get, set, griboI_const_global_array, 0);
  setglobalraw(L, name);
}

static void arrayerror(lua_State *L, const char *fmt, const char *name, const char *parent) {
  snprintf(array_message, sizeof array_message, fmt, name, parent);
  gribo_error(L, array_message);
}

/* A class table keeps its arrays in ".array", handed out per access with
   the object (griboI_get_array). Any other table, a module, holds the proxy
   itself as its field, as the table of globals holds a global array. A
   parent that is no table is refused before anything is touched. */
void gribo_tablearray(lua_State *L, const char *parent, const char *name, lua_CFunction get,
                      lua_CFunction set) {
  lua_getglobal(L, parent);
  if (!lua_istable(L, -1)) arrayerror(L, "cannot register array '%s': '%s' is not a table", name, parent);
  lua_pushstring(L, ".array");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 2);
    newproxy(L, get, set, griboI_const_global_array, 0);
    store(L, parent, name);
    return;
  }
  lua_pushstring(L, name);
  newproxy(L, get, set, griboI_const_array, 1);
  lua_settable(L, -3);
  lua_pop(L, 2);
  gribo_tablevar(L, parent, name, griboI_get_array, NULL);
}

void gribo_module(lua_State *L, const char *name) {
  lua_getglobal(L, name);
  if (!lua_istable(L, -1)) {
    lua_newtable(L);
    newfield(L, lua_gettop(L), ".get");
    newfield(L, lua_gettop(L), ".set");
    lua_pushvalue(L, -1);
    setglobalraw(L, name);
    griboI_tm_module(L, lua_gettop(L));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void gribo_cclass(lua_State *L, const char *name, const char *base) {
  int t;
  lua_newtable(L);
  t = lua_gettop(L);
  newfield(L, t, ".get");
  newfield(L, t, ".set");
  newfield(L, t, ".array");
  watchfield(L, t, ".get");
  watchfield(L, t, ".set");
  if (*base != '\0') {
    lua_pushstring(L, ".base");
    lua_getglobal(L, base);
    lua_rawset(L, t);
  }
  lua_pushvalue(L, t);
  setglobalraw(L, name);
  griboI_tm_class(L, t, name);
  griboI_tt_class(L, t, name, base);
  lua_pop(L, 1);
}

/* Pushes the proxy of member array name in the class table on top and its
   bases (raw ".array" and ".base" fields); nil when there is none. The
   class table is replaced by the result. */
static void findproxy(lua_State *L, const char *name) {
  while (lua_istable(L, -1)) {
    lua_pushstring(L, ".array");
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
      lua_pushstring(L, name);
      lua_rawget(L, -2);
      if (lua_istable(L, -1)) {
        lua_insert(L, -3);
        lua_pop(L, 2);
        return;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushstring(L, ".base");
    lua_rawget(L, -2);
    lua_remove(L, -2);
  }
  lua_pop(L, 1);
  lua_pushnil(L);
}

static void noself(lua_State *L, const char *name) {
  snprintf(array_message, sizeof array_message, "invalid 'self' in accessing array '%s'", name);
  gribo_error(L, array_message);
}

/* Member array read: (object or class table, member name). The registered
   proxy is looked up in the global class table named after the object's
   type; objects of a const or derived type, and classes whose global was
   replaced, find it through the class table of their tag. A class table
   (or a table derived from one) finds it in its own chain. */
int griboI_get_array(lua_State *L) {
  int tag;
  void *self = gribo_getuserdata(L, 1, NULL);
  const char *name = gribo_getstring(L, 2, NULL);
  if (name == NULL) gribo_error(L, "invalid 'field' in accessing array");
  if (self == NULL) {
    if (!lua_istable(L, 1)) noself(L, name);
    lua_pushvalue(L, 1);
    findproxy(L, name);
    if (lua_isnil(L, -1)) noself(L, name);
  } else {
    lua_getglobal(L, griboI_tt_getobjtype(L, 1));
    findproxy(L, name);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      griboI_getregistry(L, GRIBO_REG_CLASS);
      lua_pushnumber(L, lua_tag(L, 1));
      lua_rawget(L, -2);
      lua_remove(L, -2);
      findproxy(L, name);
    }
  }
  if (lua_isnil(L, -1)) {
    snprintf(array_message, sizeof array_message, "no array '%s' in the class of '%s'", name,
             griboI_tt_getobjtype(L, 1));
    gribo_error(L, array_message);
  }
  /* one proxy per access, so a kept proxy stays with its own object */
  tag = lua_tag(L, -1);
  lua_newtable(L);
  lua_settag(L, tag);
  lua_pushstring(L, ".self");
  lua_pushvalue(L, 1);
  lua_rawset(L, -3);
  return 1;
}

int griboI_const_global_array(lua_State *L) {
  lua_error(L, "value of const array cannot be changed");
  return 0;
}

int griboI_const_array(lua_State *L) {
  lua_error(L, "value of const field cannot be changed");
  return 0;
}
