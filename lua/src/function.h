// Closures and function prototypes.
#pragma once

#include "state.h"

namespace eng {

Closure *fn_newC(lua_State *L, lua_CFunction f, int nups);
Closure *fn_newLua(lua_State *L, Proto *p);
Proto *fn_newproto(lua_State *L);
void fn_freeclosure(lua_State *L, Closure *c);
void fn_freeproto(lua_State *L, Proto *p);

}  // namespace eng
