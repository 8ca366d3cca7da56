// Mark-and-sweep collector.
#pragma once

#include "state.h"

namespace eng {

inline void gc_link(lua_State *L, GCObject *o, uint8_t kind) {
  o->kind = kind;
  o->marked = GC_WHITE;
  o->next = L->allgc;
  L->allgc = o;
}

void gc_collect(lua_State *L);
inline void gc_check(lua_State *L) {
  if (L->nblocks >= L->gcthreshold && !L->gcblocked) gc_collect(L);
}
// lua_close: runs every pending gc method, then frees all objects.
void gc_closeall(lua_State *L);

}  // namespace eng
