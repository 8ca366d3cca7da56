// Mark-and-sweep collector.
#pragma once

#include "mem.h"
#include "state.h"

namespace eng {

void gc_growlist(lua_State *L);

// A new table, closure or prototype of size bytes, in the collector's
// list. The list has room before the object exists, so that a failed
// allocation leaves nothing unlisted.
inline GCObject *gc_new(lua_State *L, size_t size, uint8_t kind) {
  if (L->nallgc == L->sizeallgc) gc_growlist(L);
  GCObject *o = static_cast<GCObject *>(mem_alloc(L, size));
  o->kind = kind;
  o->marked = GC_WHITE;
  L->allgc[L->nallgc++] = o;
  return o;
}

void gc_collect(lua_State *L);
inline void gc_check(lua_State *L) {
  if (L->nblocks >= L->gcthreshold && !L->gcblocked) gc_collect(L);
}
// lua_close: runs every pending gc method, then frees all objects.
void gc_closeall(lua_State *L);

}  // namespace eng
