// Creating and closing a state.
#include <cstdio>
#include <cstdlib>

#include "calls.h"
#include "function.h"
#include "gc.h"
#include "lexer.h"
#include "mem.h"
#include "strtab.h"
#include "table.h"
#include "tagmethods.h"
#include "userdata.h"

using namespace eng;

namespace {

// The handler every state starts with.
int builtin_errormessage(lua_State *L) {
  // Tests for an actual string first, so a number passed as the message prints "(no message)"
  // instead of being converted.
  const char *s = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  fprintf(stderr, "error: %s\n", s ? s : "(no message)");
  return 0;
}

// Runs under call_protected, so an error raised at any step returns to lua_open, which frees what
// was built. The string table comes first because later steps intern names in it.
void init_state(lua_State *L, void *) {
  str_inittable(L);
  L->udt = mem_newvector<Udata *>(L, 32);
  for (uint32_t i = 0; i < 32; i++) L->udt[i] = nullptr;
  L->udsize = 32;
  tm_init(L);
  lex_setreserved(L);
  L->errname = str_fixed(L, LUA_ERRORMESSAGE);
  L->nname = str_fixed(L, "n");
  L->gt = tab_new(L, 0, 10);
  // Held only by a C local until stored in refs; that is enough because lua_open blocks collection
  // meanwhile.
  Table *registry = tab_new(L, 0, 0);
  L->refs = mem_growvector(L, L->refs, &L->sizerefs, 0, 1 << 30);
  set_table(&L->refs[0].value, registry);
  L->refs[0].st = REF_LOCKED;
  L->refs[0].nextfree = -1;
  L->nrefs = 1;
  Value h;
  set_closure(&h, fn_newC(L, builtin_errormessage, 0));
  *tab_setstr(L, L->gt, L->errname) = h;
}

// Also takes a half-built state: fields init_state never reached are still zero from calloc. The
// pool closes only after the last mem_free.
void free_state(lua_State *L) {
  gc_closeall(L);
  mem_freevector(L, L->refs, size_t(L->sizerefs));
  mem_free(L, L->tms, tm_bytes(L->sizetms));
  str_freetable(L);
  mem_freevector(L, L->udt, L->udsize);
  mem_free(L, L->buff, L->buffsize);
  mem_closepool(L);
  free(L->stack);
  free(L->base_ci);
  free(L);
}

}  // namespace

LUA_API lua_State *lua_open(int stacksize) {
  lua_State *L = static_cast<lua_State *>(calloc(1, sizeof(lua_State)));
  if (!L) return nullptr;
  int size = stacksize <= 0 ? DEFAULT_STACK : stacksize + LUA_MINSTACK;
  if (size > (1 << 24)) size = 1 << 24;
  // For stacksize 0, size is 1024, giving 1064 slots and 1072 call records.
  size_t nslots = size_t(size) + STACK_RESERVE;
  size_t ncis = nslots + 8;
  L->stack = static_cast<Value *>(malloc(nslots * sizeof(Value)));
  L->base_ci = static_cast<CallInfo *>(calloc(ncis, sizeof(CallInfo)));
  if (!L->stack || !L->base_ci) {
    free(L->stack);
    free(L->base_ci);
    free(L);
    return nullptr;
  }
  for (size_t i = 0; i < nslots; i++) set_nil(&L->stack[i]);
  L->stack_last = L->stack + size;
  L->stack_limit = L->stack_end = L->stack + nslots;
  L->end_ci = L->base_ci + ncis;
  L->ci = L->base_ci;
  L->ci->func = L->stack;
  L->ci->base = L->stack + 1;
  L->ci->top = L->stack_last;
  L->top = L->stack + 1;
  L->freeref = -1;
  L->allowhooks = true;
  // No cycle may start until the state is complete.
  L->gcblocked = true;
  L->gcthreshold = ~size_t(0);
  if (call_protected(L, init_state, nullptr, L->top) != 0) {
    L->gcblocked = true;
    free_state(L);
    return nullptr;
  }
  L->gcblocked = false;
  // Collection is next due once the memory in use has doubled.
  L->gcthreshold = 2 * L->nblocks;
  return L;
}

LUA_API void lua_close(lua_State *L) {
  // Drops any calls in progress, returning to the base level lua_open set up.
  L->ci = L->base_ci;
  L->top = L->stack + 1;
  L->errorJmp = nullptr;
  free_state(L);
}
