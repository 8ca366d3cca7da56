// Accounted allocation; failure raises LUA_ERRMEM.
#pragma once

#include <cstddef>

struct lua_State;

namespace eng {

// Small blocks come from per-size free lists carved out of large slabs;
// a block must be freed or resized with the size it was allocated with.
constexpr size_t POOL_STEP = 16;
constexpr size_t POOL_MAX = 1024;  // larger blocks go to malloc
// Freed mapped blocks kept for the next large request (mem.cpp).
constexpr int MAP_KEPT = 4;
struct MapKept {
  void *block[MAP_KEPT];
  size_t size[MAP_KEPT];  // 0: an empty slot
  bool old[MAP_KEPT];     // kept through a collection already
  size_t bytes;           // sum of the sizes
};
struct Pool {
  void *freelist[POOL_MAX / POOL_STEP];
  char *cur, *end;  // unused part of the newest slab
  void *slabs;      // every slab, linked through its first word
  MapKept kept;
};

// Resizes a block from oldsize to newsize bytes (newsize 0 frees it).
void *mem_realloc(lua_State *L, void *block, size_t oldsize, size_t newsize);
// Returns every slab to malloc (lua_close, after all blocks are freed).
void mem_closepool(lua_State *L);
// Returns the freed large blocks that no request took since the previous
// call (the collector calls it at the end of each cycle).
void mem_age(lua_State *L);

// Makes allocations that would raise the total above limit bytes fail with
// LUA_ERRMEM (0 removes the limit).
void mem_setlimit(lua_State *L, size_t limit);

// mem_realloc from and to nothing, with a short path for pool blocks.
void *mem_alloc(lua_State *L, size_t size);
void mem_free(lua_State *L, void *block, size_t size);

template <typename T>
T *mem_newvector(lua_State *L, size_t n) {
  if (n > (size_t(1) << 40) / sizeof(T)) mem_realloc(L, nullptr, 0, ~size_t(0));
  return static_cast<T *>(mem_alloc(L, n * sizeof(T)));
}
template <typename T>
void mem_freevector(lua_State *L, T *v, size_t n) {
  mem_free(L, v, n * sizeof(T));
}

// Grows a vector of *size elements so that index `need` fits (doubling).
template <typename T>
T *mem_growvector(lua_State *L, T *v, int *size, int need, int limit) {
  if (need < *size) return v;
  long long ns = *size < 4 ? 4 : (long long)*size * 2;
  if (ns <= need) ns = (long long)need + 1;
  if (ns > limit) ns = limit;
  if (ns <= need) mem_realloc(L, nullptr, 0, ~size_t(0));
  T *nv = static_cast<T *>(mem_realloc(L, v, size_t(*size) * sizeof(T), size_t(ns) * sizeof(T)));
  *size = int(ns);
  return nv;
}

}  // namespace eng
