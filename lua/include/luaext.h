/*
** luaext.h -- this engine's additions to the C API, for its own libraries.
** Not installed: code meant to run on any Lua 4.0 does not use them.
*/
#ifndef luaext_h
#define luaext_h

#include <stddef.h>

#include "lua.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One-lookup reads for argument checks. */
/* The string at index (a number is converted in place) with its length in
 *len when len is not NULL; NULL, and *len untouched, for any other value. */
LUA_API const char *lua_tolstr(lua_State *L, int index, size_t *len);
/* The number at index (a convertible string is converted in place) in *n:
   1 when it is a number, 0 when not, LUA_TNONE when index names no value. */
LUA_API int lua_tonumberat(lua_State *L, int index, double *n);

/* lua_getglobal(L, LUA_ERRORMESSAGE) and lua_setglobal(L, LUA_ERRORMESSAGE),
   tag methods included, with the name the engine keeps: no string to make
   on each call. */
LUA_API void lua_geterrormessage(lua_State *L);
LUA_API void lua_seterrormessage(lua_State *L);

/* The tag of the raw global whose name is the string that the locked
   reference nameref holds, and in *udata its pointer when it is a userdata
   (else NULL): a global read with nothing pushed. LUA_NOTAG, and *udata
   NULL, when nameref holds no locked string. */
LUA_API int lua_rawglobaltag(lua_State *L, int nameref, void **udata);

/* luaL_buffinit for a result of about size bytes: past the buffer's array,
   the bytes go to one block of that size rather than to blocks that double
   from a small one (each doubling a copy and fresh pages). */
struct luaL_Buffer;
LUA_API void luaL_buffinitsize(lua_State *L, struct luaL_Buffer *B, size_t size);

#ifdef __cplusplus
}
#endif

#endif
