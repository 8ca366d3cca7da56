/*
** gribo_mc.c -- the member cache of a state: what a string key read or
** written through a bound object of a tag resolved to the last time (a
** plain getter or setter, or a raw field of a class table), so that the
** object handlers skip the walk of the class chain.
**
** The cache is a userdata block held by the registry, beside a table that
** keeps each cached key string alive (an interned key is then known by its
** address); a cached raw value is held by a reference. The object handlers
** reach the block of their state through the thread's memo of the state's
** blocks (gribo_tc).
**
** An entry is stored only when every table the walk read is watched: class
** tables (their settable event) and their ".get" and ".set" tables (tagged
** here, with a settable event). Any change through these events, a class
** bound to a tag again, or a registration, empties the cache. Raw writes
** (rawset, lua_rawset) bypass events and are not seen.
**
** The block also knows, per tag, whether an object of that tag ever had a
** mate: until one has, a read skips the mate lookup. Reads of a tag with
** mates are cached under the complement of the tag, which the common path
** of a read never looks up.
*/
#include <stdint.h>
#include <string.h>

#include "gribo_int.h"

#define GRIBO_REG_MVALUES "gribo_member_values"
#define GRIBO_TAG_WATCHED "gribo_tag_accessors"

/* Values table positions: a read's key, a write's key. */
static int readkey(unsigned i) { return (int)(i + 1); }
static int writekey(unsigned i) { return (int)(GRIBO_MC_SIZE + i + 1); }

/* Empties an entry, dropping the raw value it holds. */
static void dropread(lua_State *L, struct griboI_mcread *e) {
  e->key = NULL;
  if (e->get == NULL) lua_unref(L, e->value);
}

static void setslot(lua_State *L, int values, int n, int lo) {
  lua_pushvalue(L, lo);
  lua_rawseti(L, values, n);
}

static void clearslot(lua_State *L, int values, int n) {
  lua_pushnil(L);
  lua_rawseti(L, values, n);
}

/* Drops every entry and what the values table holds for them. */
static void invalidate(lua_State *L, struct griboI_mcache *mc, int values) {
  unsigned i;
  if (!mc->used) return;
  for (i = 0; i < GRIBO_MC_SIZE; i++) {
    if (mc->read[i].key != NULL) {
      clearslot(L, values, readkey(i));
      dropread(L, &mc->read[i]);
    }
    if (mc->write[i].key != NULL) {
      clearslot(L, values, writekey(i));
      mc->write[i].key = NULL;
    }
  }
  mc->used = 0;
}

void griboI_mc_invalidate(lua_State *L, struct griboI_mcache *mc, int values) {
  invalidate(L, mc, griboI_absindex(L, values));
}

void griboI_mc_changed(lua_State *L) {
  struct griboI_mcache *mc = griboI_blocksof(L)->mc;
  if (mc == NULL) return;
  griboI_getregistry(L, GRIBO_REG_MVALUES);
  invalidate(L, mc, lua_gettop(L));
  lua_pop(L, 1);
}

/* The settable event of watched accessor tables: (table, key, value) */
static int watched_settable(lua_State *L) {
  griboI_mc_changed(L);
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}

/* A locked reference to the registry entry key. */
static int registryref(lua_State *L, const char *key) {
  griboI_getregistry(L, key);
  return lua_ref(L, 1);
}

void griboI_mc_init(lua_State *L) {
  struct griboI_mcache *mc;
  int tag = lua_newtag(L);
  lua_pushcfunction(L, watched_settable);
  lua_settagmethod(L, tag, "settable");
  griboI_tt_register(L, tag, "generic accessors");
  griboI_tt_sethierarchy(L, tag, LUA_TTABLE);
  mc = (struct griboI_mcache *)lua_newuserdata(L, sizeof *mc);
  memset(mc, 0, sizeof *mc);
  mc->watched = tag;
  griboI_setregistry(L, GRIBO_REG_MCACHE);
  lua_newtable(L);
  griboI_setregistry(L, GRIBO_REG_MVALUES);
  mc->ownref[GRIBO_MC_DIRECT] = registryref(L, GRIBO_REG_DIRECT);
  mc->ownref[GRIBO_MC_BLOCK] = registryref(L, GRIBO_REG_MCACHE);
  mc->ownref[GRIBO_MC_VALUES] = registryref(L, GRIBO_REG_MVALUES);
}

void griboI_mc_push(lua_State *L) {
  griboI_getregistry(L, GRIBO_REG_MCACHE);
  griboI_getregistry(L, GRIBO_REG_MVALUES);
}

void griboI_mc_watch(lua_State *L, int lo) {
  struct griboI_mcache *mc = griboI_blocksof(L)->mc;
  lo = griboI_absindex(L, lo);
  if (mc == NULL || !lua_istable(L, lo) || lua_tag(L, lo) != LUA_TTABLE) return;
  lua_pushvalue(L, lo);
  lua_settag(L, mc->watched);
  lua_pop(L, 1);
}

int griboI_mc_iswatched(const struct griboI_mcache *mc, lua_State *L, int lo) {
  return lua_tag(L, lo) == mc->watched;
}

void griboI_mc_setmated(lua_State *L, struct griboI_mcache *mc, int values, int tag) {
  if (griboI_mc_mated(mc, tag)) return;
  invalidate(L, mc, griboI_absindex(L, values)); /* its reads were cached under the tag */
  mc->mated[tag] = 1;
}

void griboI_mc_storeread(lua_State *L, struct griboI_mcache *mc, int values, int tag, int key,
                         lua_CFunction get, int raw) {
  const char *s = lua_tostring(L, key);
  unsigned i = griboI_mc_slot(tag, s);
  struct griboI_mcread *e = &mc->read[i];
  mc->used = 1;
  if (e->key != NULL) dropread(L, e);
  setslot(L, griboI_absindex(L, values), readkey(i), key);
  if (get == NULL) {
    lua_pushvalue(L, raw);
    e->value = lua_ref(L, 1);
  }
  e->keep = get != NULL && lua_type(L, raw) != LUA_TNUMBER && lua_type(L, raw) != LUA_TSTRING;
  e->tag = tag;
  e->get = get;
  e->key = s; /* last: the entry is complete */
}

void griboI_mc_storewrite(lua_State *L, struct griboI_mcache *mc, int values, int tag, int key,
                          lua_CFunction set) {
  const char *s = lua_tostring(L, key);
  unsigned i = griboI_mc_slot(tag, s);
  struct griboI_mcwrite *e = &mc->write[i];
  mc->used = 1;
  e->key = NULL;
  setslot(L, griboI_absindex(L, values), writekey(i), key);
  e->tag = tag;
  e->set = set;
  e->key = s; /* last: the entry is complete */
}
