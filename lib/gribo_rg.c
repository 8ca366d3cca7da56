/*
** gribo_rg.c -- registration: the functions that a binding's open function
** calls to install functions, constants, variables, arrays, modules and
** classes as globals or as fields of module and class tables.
*/
#include <stdio.h>

#include "gribo_int.h"

static char array_message[GRIBO_BUFSIZE];

/* Stores the value on top under name, in the parent table or as a global;
   pops the value. */
static void store (lua_State* L, const char* parent, const char* name)
{
  if (parent == NULL)
  {
    lua_setglobal(L, name);
    return;
  }
  lua_getglobal(L, parent);
  lua_pushstring(L, name);
  lua_pushvalue(L, -3);
  lua_settable(L, -3);
  lua_pop(L, 2);
}

void gribo_function (lua_State* L, const char* parent, const char* name, lua_CFunction func)
{
  lua_pushcfunction(L, func);
  store(L, parent, name);
}

void gribo_constant (lua_State* L, const char* parent, const char* name, double value)
{
  lua_pushnumber(L, value);
  store(L, parent, name);
}

static void setfunction (lua_State* L, int t, const char* key, lua_CFunction f)
{
  lua_pushstring(L, key);
  lua_pushcfunction(L, f);
  lua_settable(L, t);
}

static void newfield (lua_State* L, int t, const char* key)
{
  lua_pushstring(L, key);
  lua_newtable(L);
  lua_settable(L, t);
}

void gribo_globalvar (lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
  lua_newtable(L);
  setfunction(L, lua_gettop(L), ".get", get);
  if (set != NULL)
    setfunction(L, lua_gettop(L), ".set", set);
  lua_pushvalue(L, -1);
  lua_setglobal(L, name);
  griboI_tm_global(L, lua_gettop(L));
  lua_pop(L, 1);
}

/* Sets name to f in the accessor table field of the parent on top. */
static void setaccessor (lua_State* L, const char* field, const char* name, lua_CFunction f)
{
  lua_pushstring(L, field);
  lua_gettable(L, -2);
  setfunction(L, lua_gettop(L), name, f);
  lua_pop(L, 1);
}

void gribo_tablevar (lua_State* L, const char* parent, const char* name, lua_CFunction get, lua_CFunction set)
{
  lua_getglobal(L, parent);
  setaccessor(L, ".get", name, get);
  if (set != NULL)
    setaccessor(L, ".set", name, set);
  lua_pop(L, 1);
}

/* Pushes a new table with a new tag whose element events are get and set. */
static void newproxy (lua_State* L, lua_CFunction get, lua_CFunction set, lua_CFunction readonly)
{
  int tag = lua_newtag(L);
  lua_newtable(L);
  lua_settag(L, tag);
  lua_pushcfunction(L, get);
  lua_settagmethod(L, tag, "gettable");
  lua_pushcfunction(L, set != NULL ? set : readonly);
  lua_settagmethod(L, tag, "settable");
}

void gribo_globalarray (lua_State* L, const char* name, lua_CFunction get, lua_CFunction set)
{
  newproxy(L, get, set, griboI_const_global_array);
  lua_setglobal(L, name);
}

static void arrayerror (lua_State* L, const char* fmt, const char* name, const char* parent)
{
  snprintf(array_message, sizeof array_message, fmt, name, parent);
  gribo_error(L, array_message);
}

/* Only class tables hold arrays: a parent without a ".array" table (a
   module, a plain table, a non-table) is refused before anything is
   touched. */
void gribo_tablearray (lua_State* L, const char* parent, const char* name, lua_CFunction get, lua_CFunction set)
{
  lua_getglobal(L, parent);
  if (!lua_istable(L, -1))
    arrayerror(L, "cannot register array '%s': '%s' is not a table", name, parent);
  lua_pushstring(L, ".array");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1))
    arrayerror(L, "cannot register array '%s': '%s' is not a class (arrays in modules are not supported)",
               name, parent);
  lua_pushstring(L, name);
  newproxy(L, get, set, griboI_const_array);
  lua_settable(L, -3);
  lua_pop(L, 2);
  gribo_tablevar(L, parent, name, griboI_get_array, NULL);
}

void gribo_module (lua_State* L, const char* name)
{
  lua_getglobal(L, name);
  if (!lua_istable(L, -1))
  {
    lua_newtable(L);
    newfield(L, lua_gettop(L), ".get");
    newfield(L, lua_gettop(L), ".set");
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
    griboI_tm_module(L, lua_gettop(L));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void gribo_cclass (lua_State* L, const char* name, const char* base)
{
  int t;
  lua_newtable(L);
  t = lua_gettop(L);
  newfield(L, t, ".get");
  newfield(L, t, ".set");
  newfield(L, t, ".array");
  if (*base != '\0')
  {
    lua_pushstring(L, ".base");
    lua_getglobal(L, base);
    lua_rawset(L, t);
  }
  lua_pushvalue(L, t);
  lua_setglobal(L, name);
  griboI_tm_class(L, t, name);
  griboI_tt_class(L, t, name, base);
  lua_pop(L, 1);
}

/* Pushes the proxy of member array name in the class table on top and its
   bases (raw ".array" and ".base" fields); nil when there is none. The
   class table is replaced by the result. */
static void findproxy (lua_State* L, const char* name)
{
  while (lua_istable(L, -1))
  {
    lua_pushstring(L, ".array");
    lua_rawget(L, -2);
    if (lua_istable(L, -1))
    {
      lua_pushstring(L, name);
      lua_rawget(L, -2);
      if (lua_istable(L, -1))
      {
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

/* Member array read: (object, member name). The proxy is looked up in the
   global class table named after the object's type; objects of a const or
   derived type, and classes whose global was replaced, find it through the
   class table of their tag. */
int griboI_get_array (lua_State* L)
{
  void* self = gribo_getuserdata(L, 1, NULL);
  const char* name = gribo_getstring(L, 2, NULL);
  if (name == NULL)
    gribo_error(L, "invalid 'field' in accessing array");
  if (self == NULL)
  {
    snprintf(array_message, sizeof array_message, "invalid 'self' in accessing array '%s'", name);
    gribo_error(L, array_message);
  }
  lua_getglobal(L, griboI_tt_getobjtype(L, 1));
  findproxy(L, name);
  if (lua_isnil(L, -1))
  {
    lua_pop(L, 1);
    griboI_getregistry(L, GRIBO_REG_CLASS);
    lua_pushnumber(L, lua_tag(L, 1));
    lua_rawget(L, -2);
    lua_remove(L, -2);
    findproxy(L, name);
  }
  if (lua_isnil(L, -1))
  {
    snprintf(array_message, sizeof array_message, "no array '%s' in the class of '%s'",
             name, griboI_tt_getobjtype(L, 1));
    gribo_error(L, array_message);
  }
  lua_pushstring(L, ".self");
  lua_pushvalue(L, 1);
  lua_rawset(L, -3);
  return 1;
}

int griboI_const_global_array (lua_State* L)
{
  lua_error(L, "value of const array cannot be changed");
  return 0;
}

int griboI_const_array (lua_State* L)
{
  lua_error(L, "value of const field cannot be changed");
  return 0;
}
