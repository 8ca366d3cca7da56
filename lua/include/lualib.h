/*
 * lualib.h -- standard libraries of the Lua 4.0 engine.
 */
#ifndef lualib_h
#define lualib_h

#include "lua.h"

#ifndef LUALIB_API
#define LUALIB_API extern
#endif

#define LUA_ALERT "_ALERT"

#ifdef __cplusplus
extern "C" {
#endif

LUALIB_API void lua_baselibopen(lua_State *L);
LUALIB_API void lua_iolibopen(lua_State *L);
LUALIB_API void lua_strlibopen(lua_State *L);
LUALIB_API void lua_mathlibopen(lua_State *L);
LUALIB_API void lua_dblibopen(lua_State *L);

/* The stand-alone interpreter (command line, scripts, interactive mode) over
   a state with the standard libraries and whatever open adds (may be NULL). */
LUALIB_API int lua_standalone(int argc, char *argv[], void (*open)(lua_State *L));

/* auxiliary functions (private) */
const char *luaI_classend(lua_State *L, const char *p);
int luaI_singlematch(int c, const char *p, const char *ep);

#ifdef __cplusplus
}
#endif

#endif
