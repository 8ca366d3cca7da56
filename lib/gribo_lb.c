/*
** gribo_lb.c -- opening the library in a state, registry access and the
** C functions behind the script-side library module.
*/
#include "gribo_int.h"

void griboI_setregistry (lua_State* L, const char* key)
{
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_pushvalue(L, -3);
  lua_settable(L, -3);
  lua_pop(L, 2);
}

void griboI_getregistry (lua_State* L, const char* key)
{
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_gettable(L, -2);
  lua_remove(L, -2);
}

int gribo_open (lua_State* L)
{
  griboI_getregistry(L, GRIBO_REG_OPEN);
  if (lua_isnil(L, -1))
  {
    lua_pushnumber(L, 1);
    griboI_setregistry(L, GRIBO_REG_OPEN);
    griboI_tt_init(L);
    griboI_tm_init(L);
    lua_getglobal(L, "foreach");
    griboI_setregistry(L, GRIBO_REG_FOREACH);
  }
  lua_pop(L, 1);
  return 1;
}

int gribo_tag (lua_State* L, const char* type)
{
  return griboI_tt_gettag(L, type);
}

const char* gribo_type (lua_State* L, int lo)
{
  return griboI_tt_getobjtype(L, lo);
}

void gribo_using (lua_State* L, int lo)
{
  if (lo == 0)   /* no value: import nil, which reports like any non-table */
  {
    lua_pushnil(L);
    griboI_tm_using(L, lua_gettop(L));
    lua_pop(L, 1);
  }
  else
    griboI_tm_using(L, lo);
}
