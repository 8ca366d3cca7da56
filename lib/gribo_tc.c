/*
** gribo_tc.c -- the cache of tags looked up by name, one per state.
**
** Every wrapper looks up the tags of its types by name. Each state keeps a
** small table of names and tags in a userdata block held by the registry,
** so it lives and dies with the state. Registering a name clears its
** state's table; a name that is not registered is not cached.
**
** This file also keeps the thread's memo of the blocks (this table, the
** member cache, the variable cache) of the state it used last. The memo
** carries the process's generation, which every opening of a state, every
** closing of one and every registration of a name advances, so a memo
** never outlives its state nor serves another state that a later
** allocation placed at the same address. It holds a state only once the
** state has every block: the blocks of an open state never change.
**
** A call site that names its type with a literal keeps its own memo in
** each thread (gribo.h): state, generation and tag, filled here by
** griboI_tc_site and valid on the same terms.
*/
#include <stdint.h>
#include <string.h>

#include "gribo_int.h"

#define CACHE_SIZE 64
#define CACHE_NAME 40

struct griboI_tagcache {
  struct {
    int tag;
    char name[CACHE_NAME];
  } entry[CACHE_SIZE];
};

#if defined(__GNUC__) || defined(_MSC_VER)
volatile long griboI_tc_generation = 1; /* read by the call sites of gribo.h */
#endif

#if defined(__GNUC__)
#define GEN_BUMP() ((void)__atomic_add_fetch(&griboI_tc_generation, 1, __ATOMIC_ACQ_REL))
#elif defined(_MSC_VER)
#include <intrin.h>
#define GEN_BUMP() ((void)_InterlockedIncrement(&griboI_tc_generation))
long griboI_generation(void) { return (long)_InterlockedOr(&griboI_tc_generation, 0); }
#else
#include <stdatomic.h>
static atomic_long generation = 1;
#define GEN_BUMP() ((void)atomic_fetch_add(&generation, 1))
long griboI_generation(void) { return atomic_load(&generation); }
#endif

GRIBO_THREAD struct griboI_blocks griboI_memo;

static void *blockof(lua_State *L, const char *key) {
  void *p;
  griboI_getregistry(L, key);
  p = lua_touserdata(L, -1);
  lua_pop(L, 1);
  return p;
}

const struct griboI_blocks *griboI_fetchblocks(lua_State *L) {
  long g = griboI_generation(); /* read first: a change during the lookup voids the memo */
  struct griboI_blocks *m = &griboI_memo;
  m->L = NULL;
  m->tc = (struct griboI_tagcache *)blockof(L, GRIBO_REG_TAGCACHE);
  m->mc = (struct griboI_mcache *)blockof(L, GRIBO_REG_MCACHE);
  m->vc = (struct griboI_vcache *)blockof(L, GRIBO_REG_VCACHE);
  m->generation = g;
  if (m->tc != NULL && m->mc != NULL && m->vc != NULL) m->L = L;
  return m;
}

const struct griboI_blocks *griboI_openblocks(lua_State *L) {
  const struct griboI_blocks *m = griboI_fetchblocks(L);
  if (m->mc == NULL || m->vc == NULL) lua_error(L, "the gribo library is not open in this state");
  return m;
}

/* The state's table, NULL before the library is opened in it. */
static inline struct griboI_tagcache *cacheof(lua_State *L) { return griboI_blocksof(L)->tc; }

/* The gc event of the block: its state is being closed. */
static int closed(lua_State *L) {
  (void)L;
  GEN_BUMP();
  return 0;
}

void griboI_tc_init(lua_State *L) {
  struct griboI_tagcache *c;
  int tag = lua_newtag(L);
  GEN_BUMP();
  lua_pushcfunction(L, closed);
  lua_settagmethod(L, tag, "gc");
  c = (struct griboI_tagcache *)lua_newuserdata(L, sizeof *c);
  memset(c, 0, sizeof *c);
  lua_settag(L, tag);
  griboI_setregistry(L, GRIBO_REG_TAGCACHE);
}

void griboI_tc_clear(lua_State *L) {
  struct griboI_tagcache *c = cacheof(L);
  if (c != NULL) memset(c, 0, sizeof *c);
  GEN_BUMP();
}

static inline int slot(const char *name) { return (int)(((uintptr_t)name >> 3) % CACHE_SIZE); }

/* strcmp(a, b) == 0, inlined: the names are short. */
static inline int samename(const char *a, const char *b) {
  while (*a == *b) {
    if (*a == '\0') return 1;
    a++;
    b++;
  }
  return 0;
}

int griboI_tc_find(lua_State *L, const char *name) {
  struct griboI_tagcache *c = cacheof(L);
  int i = slot(name);
  if (c != NULL && c->entry[i].tag != 0 && samename(c->entry[i].name, name)) return c->entry[i].tag;
  return 0;
}

void griboI_tc_store(lua_State *L, const char *name, int tag) {
  struct griboI_tagcache *c = cacheof(L);
  int i = slot(name);
  size_t n = strlen(name);
  if (c == NULL || tag == 0 || n >= CACHE_NAME) return;
  c->entry[i].tag = tag;
  memcpy(c->entry[i].name, name, n + 1);
}

#if defined(__GNUC__)
int griboI_tc_site(lua_State *L, const char *name, griboI_tagsite *site) {
  long g = griboI_generation(); /* read first: a change during the lookup voids the memo */
  int tag = gribo_tag(L, name);
  if (tag != 0) {
    site->L = L;
    site->generation = g;
    site->tag = tag;
  }
  return tag;
}
#endif
