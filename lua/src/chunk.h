// Compiling chunks.
#pragma once

#include "state.h"

namespace eng {

// Compiles a chunk and pushes it as a function; returns the status.
int chunk_load(lua_State *L, const char *buf, size_t size, const char *name);

}  // namespace eng
