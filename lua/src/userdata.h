// Userdata boxes, interned by (pointer, tag).
#pragma once

#include "state.h"

namespace eng {

// The live box for (p, tag), created with tag 0 for LUA_ANYTAG if absent.
Udata *ud_get(lua_State *L, void *p, int tag);
// A new box owning a block of size bytes (0 counts as 1).
Udata *ud_newblock(lua_State *L, size_t size);
inline void *ud_block(Udata *u) { return u + 1; }
void ud_free(lua_State *L, Udata *u);
inline uint32_t ud_hash(const void *p) {
  uint64_t x = uint64_t(uintptr_t(p));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return uint32_t(x);
}

}  // namespace eng
