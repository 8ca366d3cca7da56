// Debug information: names of values, lines, stack levels.
#pragma once

#include "state.h"

namespace eng {

// "global `x' (a nil value)" when v is a register of the running Lua
// function loaded from a named place, else "a nil value".
void dbg_describe(lua_State *L, const Value *v, char *out, size_t size);
int dbg_currentline(const CallInfo *ci);

}  // namespace eng
