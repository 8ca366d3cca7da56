/*
 * Finds or creates the box for a pointer and tag in a chained hash table held by the state. New
 * boxes come from make, which doubles a full table before linking the box in. The table must
 * already exist with a power-of-two size, since a mask picks the chain.
 */
#include "userdata.h"

#include "check.h"
#include "mem.h"

namespace eng {

// Moves every box into a table of newsize heads (a power of two).
static void ud_resize(lua_State *L, uint32_t newsize) {
  eng_assert(newsize != 0 && (newsize & (newsize - 1)) == 0);
  Udata **nt = mem_newvector<Udata *>(L, newsize);
  for (uint32_t i = 0; i < newsize; i++) nt[i] = nullptr;
  for (uint32_t i = 0; i < L->udsize; i++) {
    Udata *u = L->udt[i];
    while (u) {
      Udata *next = u->hnext;
      uint32_t h = ud_hash(u->p) & (newsize - 1);
      u->hnext = nt[h];
      nt[h] = u;
      u = next;
    }
  }
  mem_freevector(L, L->udt, L->udsize);
  L->udt = nt;
  L->udsize = newsize;
}

static Udata *make(lua_State *L, void *p, int tag, size_t blocksize) {
  if (L->udnuse >= L->udsize && L->udsize < (1u << 30)) ud_resize(L, L->udsize * 2);
  Udata *u = static_cast<Udata *>(mem_alloc(L, sizeof(Udata) + blocksize));
  u->kind = T_USERDATA;
  u->marked = GC_WHITE;
  u->finalized = 0;
  u->tag = tag;
  // A box with a block is keyed by the block's own address, so ud_get finds it from that pointer.
  u->p = blocksize ? ud_block(u) : p;
  u->size = blocksize;
  uint32_t h = ud_hash(u->p) & (L->udsize - 1);
  u->hnext = L->udt[h];
  L->udt[h] = u;
  L->udnuse++;
  return u;
}

Udata *ud_get(lua_State *L, void *p, int tag) {
  for (Udata *u = L->udt[ud_hash(p) & (L->udsize - 1)]; u; u = u->hnext)
    if (u->p == p && (tag == LUA_ANYTAG || u->tag == tag)) return u;
  return make(L, p, tag == LUA_ANYTAG ? 0 : tag, 0);
}

Udata *ud_newblock(lua_State *L, size_t size) {
  if (size == 0) size = 1;
  if (size > (size_t(1) << 40)) mem_realloc(L, nullptr, 0, ~size_t(0));
  return make(L, nullptr, 0, size);
}

// Releases the memory only; unlinking u from its chain and lowering udnuse are left to the caller.
void ud_free(lua_State *L, Udata *u) { mem_free(L, u, sizeof(Udata) + u->size); }

}  // namespace eng
