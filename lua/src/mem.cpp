#include "mem.h"

#include <cstdlib>

#include "calls.h"
#include "state.h"

namespace eng {

// Requests above this size fail at once instead of reaching malloc.
constexpr size_t MAX_BLOCK = size_t(1) << 40;

void *mem_realloc(lua_State *L, void *block, size_t oldsize, size_t newsize) {
  if (newsize == 0) {
    free(block);
    L->nblocks -= oldsize;
    return nullptr;
  }
  bool over = newsize > MAX_BLOCK ||
              (L->memlimit && newsize > oldsize && L->nblocks + (newsize - oldsize) > L->memlimit);
  void *nb = over ? nullptr : realloc(block, newsize);
  if (nb == nullptr) call_throw(L, LUA_ERRMEM);
  L->nblocks += newsize;
  L->nblocks -= oldsize;
  return nb;
}

void mem_setlimit(lua_State *L, size_t limit) { L->memlimit = limit; }

}  // namespace eng
