// Hash tables of chained objects (interned strings, userdata boxes): a
// power-of-two array of heads, each object linked to the next of its
// bucket through its hnext field.
#pragma once

#include <cstdint>

#include "check.h"
#include "mem.h"

namespace eng {

// Moves every object of the table of size heads into a new table of
// newsize heads (a power of two), bucket hash(object) & (newsize - 1).
template <typename T, typename Hash>
void chain_resize(lua_State *L, T **&table, uint32_t &size, uint32_t newsize, Hash hash) {
  eng_assert(newsize != 0 && (newsize & (newsize - 1)) == 0);
  T **nt = mem_newvector<T *>(L, newsize);
  for (uint32_t i = 0; i < newsize; i++) nt[i] = nullptr;
  for (uint32_t i = 0; i < size; i++) {
    T *o = table[i];
    while (o) {
      T *next = o->hnext;
      uint32_t h = hash(o) & (newsize - 1);
      o->hnext = nt[h];
      nt[h] = o;
      o = next;
    }
  }
  mem_freevector(L, table, size);
  table = nt;
  size = newsize;
}

}  // namespace eng
