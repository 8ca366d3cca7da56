/*
 * Creates closures and prototypes through gc_new, which lists them with the collector at once, and
 * releases their memory when the sweep finds them dead.
 */
#include "function.h"

#include "gc.h"
#include "mem.h"

namespace eng {

static Closure *new_closure(lua_State *L, int nups) {
  if (nups < 0) nups = 0;
  Closure *c = static_cast<Closure *>(gc_new(L, sizeof(Closure) + size_t(nups) * sizeof(Value), T_FUNCTION));
  c->nups = nups;
  c->f = nullptr;
  c->p = nullptr;
  c->gclist = nullptr;
  // The upvalues lie right behind the Closure in the same block; nil keeps them valid for marking
  // until they are filled.
  for (int i = 0; i < nups; i++) set_nil(&cl_upvals(c)[i]);
  return c;
}

Closure *fn_newC(lua_State *L, lua_CFunction f, int nups) {
  Closure *c = new_closure(L, nups);
  c->isC = 1;
  c->f = f;
  return c;
}

Closure *fn_newLua(lua_State *L, Proto *p) {
  Closure *c = new_closure(L, p->nups);
  c->isC = 0;
  c->p = p;
  return c;
}

Proto *fn_newproto(lua_State *L) {
  Proto *p = static_cast<Proto *>(gc_new(L, sizeof(Proto), T_PROTO));
  // Leaves the header set by gc_new alone. Null arrays and zero counts let a half-built prototype
  // be marked or freed.
  memset(reinterpret_cast<char *>(p) + sizeof(GCObject), 0, sizeof(Proto) - sizeof(GCObject));
  return p;
}

void fn_freeclosure(lua_State *L, Closure *c) {
  mem_free(L, c, sizeof(Closure) + size_t(c->nups) * sizeof(Value));
}

void fn_freeproto(lua_State *L, Proto *p) {
  mem_freevector(L, p->code, size_t(p->ncode));
  mem_freevector(L, p->lines, size_t(p->sizelines));
  mem_freevector(L, p->k, size_t(p->nk));
  // Frees only the array; nested prototypes are collector objects of their own.
  mem_freevector(L, p->p, size_t(p->np));
  mem_freevector(L, p->locvars, size_t(p->nlocvars));
  mem_free(L, p, sizeof(Proto));
}

}  // namespace eng
