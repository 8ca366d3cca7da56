// Accounted allocation.
//
// Every block goes through mem_realloc (or its short forms mem_alloc and
// mem_free), which keeps the total (nblocks) that drives the collector and
// enforces the memory limit; a caller frees or resizes a block with the
// size it allocated it with, and no block is larger than MAX_BLOCK. Blocks
// of at most POOL_MAX bytes come from free lists, one per 16-byte size
// class, carved from 64 KiB slabs that are returned only when the state
// closes; larger ones go to malloc, and on Linux those of MAP_MIN bytes or
// more are mapped pages of their own, which grow without a copy and, freed,
// go back to the system within a collection cycle (a few are kept meanwhile
// for later large requests). (malloc would map them too, but it raises its
// own threshold each time one is freed and then serves such blocks from its
// heap, where freed ones keep their pages: the peak then depends on the
// order of the frees.) The sanitized build skips the pools and maps, so the
// sanitizer sees every block, and checks the size of each free against the
// block's own.
#include "mem.h"

#include <cstdlib>
#include <cstring>

#include "calls.h"
#include "check.h"
#include "state.h"

#if defined(__SANITIZE_ADDRESS__)
#define MEM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEM_SANITIZED 1
#endif
#endif
#ifdef MEM_SANITIZED
#include <malloc.h>
#elif defined(__linux__)
#define MEM_MAPPED 1
#include <sys/mman.h>
#endif

namespace eng {

// Requests above this size fail at once instead of reaching malloc.
constexpr size_t MAX_BLOCK = size_t(1) << 40;
constexpr size_t SLAB_BYTES = 64 * 1024;
constexpr size_t SLAB_HEADER = 16;  // keeps the blocks 16-byte aligned

#ifdef MEM_SANITIZED
// Sanitized builds leave every block to malloc, so that the sanitizer sees
// each one, and check that callers pass the sizes they allocated with.
static void *raw_realloc(lua_State *, void *block, size_t oldsize, size_t newsize) {
  if (block && malloc_usable_size(block) != oldsize) abort();
  return realloc(block, newsize);
}
static void raw_free(lua_State *, void *block, size_t oldsize) {
  if (block && malloc_usable_size(block) != oldsize) abort();
  free(block);
}
#else
static inline size_t size_class(size_t size) { return (size - 1) / POOL_STEP; }

static void *pool_alloc(lua_State *L, size_t size) {
  Pool *p = &L->pool;
  size_t c = size_class(size);
  if (void *b = p->freelist[c]) {
    memcpy(&p->freelist[c], b, sizeof(void *));
    __builtin_prefetch(p->freelist[c], 1);  // the next pop reads it
    return b;
  }
  size_t bytes = (c + 1) * POOL_STEP;
  if (size_t(p->end - p->cur) < bytes) {
    char *slab = static_cast<char *>(malloc(SLAB_BYTES));
    if (!slab) return nullptr;
    memcpy(slab, &p->slabs, sizeof(void *));
    p->slabs = slab;
    p->cur = slab + SLAB_HEADER;
    p->end = slab + SLAB_BYTES;
  }
  void *b = p->cur;
  p->cur += bytes;
  return b;
}

static void pool_free(lua_State *L, void *block, size_t size) {
  void **head = &L->pool.freelist[size_class(size)];
  memcpy(block, head, sizeof(void *));
  *head = block;
}

// Where a block of a size lives.
enum class Home { POOL, HEAP, MAP };
#ifdef MEM_MAPPED
constexpr size_t MAP_MIN = 128 * 1024;

// A freed mapped block is kept, up to MAP_KEPT of them and while the kept
// bytes stay within 1/KEPT_SHARE of the accounted total, for the next large
// request: it takes the smallest kept block that fits, or else the largest,
// and mremap sets its size. Its pages are already present, where a fresh
// mapping takes a fault (and a zeroed page) on the first write to each.
// A block that no request took through a whole collection cycle goes back
// (mem_age), so that kept blocks add little to the peak.
constexpr size_t KEPT_SHARE = 4;
// A kept block more than this many times the request is left for a larger one.
constexpr size_t KEPT_SLACK = 4;

static void *map_new(size_t size) {
  void *b = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return b == MAP_FAILED ? nullptr : b;
}
static void *map_resize(void *block, size_t oldsize, size_t newsize) {
  void *b = mremap(block, oldsize, newsize, MREMAP_MAYMOVE);
  return b == MAP_FAILED ? nullptr : b;
}

// Index of the kept block a request of size bytes takes, or -1.
static int kept_choice(const MapKept *k, size_t size) {
  int best = -1;
  for (int i = 0; i < MAP_KEPT; i++) {
    size_t s = k->size[i];
    if (s == 0 || (s > size && s / KEPT_SLACK > size)) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    size_t b = k->size[best];
    if (s >= size ? (b < size || s < b) : (b < size && s > b)) best = i;
  }
  return best;
}

static void kept_drop(MapKept *k, int i) {
  munmap(k->block[i], k->size[i]);
  k->bytes -= k->size[i];
  k->size[i] = 0;
}

static void *map_alloc(lua_State *L, size_t size) {
  MapKept *k = &L->pool.kept;
  int i = kept_choice(k, size);
  if (i < 0) return map_new(size);
  void *b = k->block[i];
  size_t bs = k->size[i];
  k->size[i] = 0;
  k->bytes -= bs;
  if (bs == size) return b;
  if (void *nb = map_resize(b, bs, size)) return nb;
  munmap(b, bs);
  return map_new(size);
}

static void map_free(lua_State *L, void *block, size_t size) {
  MapKept *k = &L->pool.kept;
  int slot = -1;  // an empty slot, else the smallest kept block
  for (int i = 0; i < MAP_KEPT; i++)
    if (slot < 0 || (k->size[slot] != 0 && k->size[i] < k->size[slot])) slot = i;
  size_t bound = L->nblocks / KEPT_SHARE;
  size_t freed = k->size[slot];
  if (freed >= size || k->bytes - freed + size > bound) {
    munmap(block, size);
    return;
  }
  if (freed) kept_drop(k, slot);
  k->block[slot] = block;
  k->size[slot] = size;
  k->old[slot] = false;
  k->bytes += size;
}

void mem_age(lua_State *L) {
  MapKept *k = &L->pool.kept;
  for (int i = 0; i < MAP_KEPT; i++) {
    if (k->size[i] == 0) continue;
    if (k->old[i]) kept_drop(k, i);
    else k->old[i] = true;
  }
}

static void kept_close(lua_State *L) {
  MapKept *k = &L->pool.kept;
  for (int i = 0; i < MAP_KEPT; i++)
    if (k->size[i]) kept_drop(k, i);
}
#else
constexpr size_t MAP_MIN = ~size_t(0);
static void *map_alloc(lua_State *, size_t) { return nullptr; }
static void *map_resize(void *, size_t, size_t) { return nullptr; }
static void map_free(lua_State *, void *, size_t) {}
#endif

static inline Home home_of(size_t size) {
  return size <= POOL_MAX ? Home::POOL : size < MAP_MIN ? Home::HEAP : Home::MAP;
}

static void *raw_alloc(lua_State *L, size_t size) {
  switch (home_of(size)) {
    case Home::POOL: return pool_alloc(L, size);
    case Home::HEAP: return malloc(size);
    case Home::MAP: return map_alloc(L, size);
  }
  return nullptr;
}

static void raw_free(lua_State *L, void *block, size_t oldsize) {
  if (!block) return;
  switch (home_of(oldsize)) {
    case Home::POOL: pool_free(L, block, oldsize); break;
    case Home::HEAP: free(block); break;
    case Home::MAP: map_free(L, block, oldsize); break;
  }
}

static void *raw_realloc(lua_State *L, void *block, size_t oldsize, size_t newsize) {
  if (!block) return raw_alloc(L, newsize);
  Home h = home_of(newsize);
  if (h == home_of(oldsize)) {
    if (h == Home::HEAP) return realloc(block, newsize);
    if (h == Home::MAP) return map_resize(block, oldsize, newsize);
    if (size_class(oldsize) == size_class(newsize)) return block;
  }
  void *nb = raw_alloc(L, newsize);
  if (nb) {
    memcpy(nb, block, oldsize < newsize ? oldsize : newsize);
    raw_free(L, block, oldsize);
  }
  return nb;
}
#endif

#ifndef MEM_MAPPED
// No block is kept where none is mapped.
void mem_age(lua_State *) {}
static void kept_close(lua_State *) {}
#endif

// Kept out of the short paths below, which call it for every other block.
__attribute__((noinline)) void *mem_realloc(lua_State *L, void *block, size_t oldsize, size_t newsize) {
  eng_assert(oldsize <= L->nblocks);  // every live block is counted
  if (newsize == 0) {
    raw_free(L, block, oldsize);
    L->nblocks -= oldsize;
    return nullptr;
  }
  bool over = newsize > MAX_BLOCK ||
              (L->memlimit && newsize > oldsize && L->nblocks + (newsize - oldsize) > L->memlimit);
  void *nb = over ? nullptr : raw_realloc(L, block, oldsize, newsize);
  if (nb == nullptr) call_throw(L, LUA_ERRMEM);
  L->nblocks += newsize;
  L->nblocks -= oldsize;
  return nb;
}

#ifdef MEM_SANITIZED
void *mem_alloc(lua_State *L, size_t size) { return mem_realloc(L, nullptr, 0, size); }
void mem_free(lua_State *L, void *block, size_t size) { mem_realloc(L, block, size, 0); }
#else
static inline bool in_pool(size_t size) { return size != 0 && size <= POOL_MAX; }

void *mem_alloc(lua_State *L, size_t size) {
  if (!in_pool(size) || L->memlimit) return mem_realloc(L, nullptr, 0, size);
  void *b = pool_alloc(L, size);
  if (b == nullptr) call_throw(L, LUA_ERRMEM);
  L->nblocks += size;
  return b;
}

void mem_free(lua_State *L, void *block, size_t size) {
  if (!in_pool(size)) {
    mem_realloc(L, block, size, 0);
    return;
  }
  eng_assert(size <= L->nblocks);
  pool_free(L, block, size);
  L->nblocks -= size;
}
#endif

void mem_setlimit(lua_State *L, size_t limit) { L->memlimit = limit; }

void mem_closepool(lua_State *L) {
  kept_close(L);
  Pool *p = &L->pool;
  while (void *slab = p->slabs) {
    memcpy(&p->slabs, slab, sizeof(void *));
    free(slab);
  }
  memset(p, 0, sizeof *p);
}

}  // namespace eng
