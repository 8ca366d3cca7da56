/*
** gribo_int.h -- functions shared between the modules of the runtime
** library (prefix griboI_), not part of the public interface.
*/
#ifndef GRIBO_INT_H
#define GRIBO_INT_H

/* The library defines the functions that the header's fast paths wrap. */
#define GRIBO_NO_FAST_PATHS
#include <stdint.h>
#include <stdlib.h>
#include "gribo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of every static text buffer of the library. */
#define GRIBO_BUFSIZE 8192

/* Keeps a handler's rare path out of its common one. */
#if defined(__GNUC__)
#define GRIBO_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define GRIBO_NOINLINE __declspec(noinline)
#else
#define GRIBO_NOINLINE
#endif

/* Registry keys */
#define GRIBO_REG_OPEN "GRIBO"
#define GRIBO_REG_ITYPE "gribo_tbl_itype"
#define GRIBO_REG_ITAG "gribo_tbl_itag"
#define GRIBO_REG_CONST "gribo_tbl_const"
#define GRIBO_REG_HIERARCHY "gribo_tbl_hierarchy"
#define GRIBO_REG_FOREACH "gribo_orig_foreach"
#define GRIBO_REG_ERR_NARG "gribo_err_narg"
#define GRIBO_REG_ERR_PROV "gribo_err_provided"
#define GRIBO_REG_ERR_EXP "gribo_err_expected"
#define GRIBO_REG_CLASS "gribo_tbl_class"
#define GRIBO_REG_CLONE "gribo_tbl_clone"
#define GRIBO_REG_MATE "gribo_tbl_mate"
#define GRIBO_REG_RELEASE "gribo_tbl_release"
#define GRIBO_REG_CLASSREL "gribo_tbl_classrelease"
#define GRIBO_REG_VIEW "gribo_tbl_view"
#define GRIBO_REG_KEEP "gribo_tbl_keep"
#define GRIBO_REG_KEPT "gribo_tbl_kept"
#define GRIBO_REG_DIRECT "gribo_tbl_direct"
#define GRIBO_REG_TAGCACHE "gribo_tag_cache"
#define GRIBO_REG_MCACHE "gribo_member_cache"
#define GRIBO_REG_VCACHE "gribo_variable_cache"
#define GRIBO_TAG_GLOBAL "gribo_tag_global"
#define GRIBO_TAG_MODULE "gribo_tag_module"
#define GRIBO_TAG_CLASS "gribo_tag_class"
#define GRIBO_TAG_INSTANCE "gribo_tag_instance"
#define GRIBO_TAG_LINSTANCE "gribo_tag_linstance"
#define GRIBO_TAG_INDIRECT "gribo_tag_indirect"
#define GRIBO_TAG_DELETED "gribo_tag_deleted"

/* Registry access (gribo_lb) */
void griboI_setregistry(lua_State *L, const char *key);
void griboI_getregistry(lua_State *L, const char *key);

/* Type registry (gribo_tt) */
void griboI_tt_init(lua_State *L);
void griboI_tt_register(lua_State *L, int tag, const char *name);
int griboI_tt_gettag(lua_State *L, const char *name);
const char *griboI_tt_getobjtype(lua_State *L, int lo);
void griboI_tt_class(lua_State *L, int lo, const char *name, const char *base);
void griboI_tt_sethierarchy(lua_State *L, int tag, int btag);
int griboI_tt_basetag(lua_State *L, int tag);
int griboI_tt_isconst(lua_State *L, int tag);
int griboI_tt_variant(lua_State *L, int tag);
const char *griboI_tt_concat(const char *s1, const char *s2);
int griboI_tt_isusertype(lua_State *L, int lo);

/* The blocks of a state, and the thread's memo of the last state's blocks,
   valid while it holds the state and the library's generation has not
   moved since (gribo_tc, which owns the generation). */
struct griboI_tagcache;
struct griboI_mcache;
struct griboI_vcache;
struct griboI_blocks {
  lua_State *L; /* NULL: the memo holds no state */
  long generation;
  struct griboI_tagcache *tc;
  struct griboI_mcache *mc;
  struct griboI_vcache *vc;
};
#if defined(__GNUC__)
#define GRIBO_THREAD __thread /* griboI_generation: gribo.h */
#elif defined(_MSC_VER)
#define GRIBO_THREAD __declspec(thread)
long griboI_generation(void);
#else
#define GRIBO_THREAD _Thread_local
long griboI_generation(void);
#endif
extern GRIBO_THREAD struct griboI_blocks griboI_memo;
static inline int griboI_memoholds(lua_State *L) {
  return griboI_memo.L == L && griboI_memo.generation == griboI_generation();
}
/* Refills the memo from the registry: a block is NULL before the library
   creates it in the state, and the memo holds the state once every block
   exists. */
const struct griboI_blocks *griboI_fetchblocks(lua_State *L);
/* The same, an error when the library is not open in the state. */
const struct griboI_blocks *griboI_openblocks(lua_State *L);
/* The blocks of the state, from the memo when it holds the state. */
static inline const struct griboI_blocks *griboI_blocksof(lua_State *L) {
  return griboI_memoholds(L) ? &griboI_memo : griboI_fetchblocks(L);
}

/* Tags by name, cached per state (gribo_tc): 0 when not cached */
void griboI_tc_init(lua_State *L);
void griboI_tc_clear(lua_State *L);
int griboI_tc_find(lua_State *L, const char *name);
void griboI_tc_store(lua_State *L, const char *name, int tag);

/* Error recording (gribo_eh) */
void griboI_eh_set(lua_State *L, int narg, const char *provided, const char *expected);

/* Tags and tag methods (gribo_tm) */
void griboI_tm_init(lua_State *L);
void griboI_tm_global(lua_State *L, int lo);
void griboI_tm_module(lua_State *L, int lo);
void griboI_tm_setclass(lua_State *L, int lo);
int griboI_gettag(lua_State *L, const char *key);
/* Calls the getter on top for the object and key at those positions (0:
   none); one value left on top, nil for a failed getter. direct: the table
   of the getters and setters that may run as plain calls. */
void griboI_callget(lua_State *L, int direct, int object, int key);
/* Calls the setter on top with the object (0: none) and the value at those
   positions, an in-place setter with the event's arguments (positions 1,
   2 and the value); a failure has been reported. The frame's values from
   position 1 up to the value are no longer needed by the caller. */
void griboI_callset(lua_State *L, int direct, int object, int value);
/* The values of the table of plain accessors: where a setter reads its
   value. Every write event has it at position 3; a moved setter reads it
   at position 1 (2 after its object), where the handler moves it. */
#define GRIBO_SET_MOVED 1
#define GRIBO_SET_INPLACE 3
/* The accessor on top as a plain C function when it may run as one for
   the object at that position (0: none); NULL otherwise. form, when not
   NULL, receives the accessor's form (0: not plain), whether or not it may
   run as a plain call. */
lua_CFunction griboI_directof(lua_State *L, int direct, int object, int *form);
/* Runs a plain getter: one value left on top. */
static inline void griboI_rundirectget(lua_State *L, lua_CFunction get) {
  int n = get(L);
  if (n <= 0) lua_pushnil(L);
  else if (n > 1) lua_settop(L, lua_gettop(L) - n + 1);
}
/* Runs a plain setter whose first argument is at first, the value at
   value; a refusal is reported. */
void griboI_rundirectset(lua_State *L, int direct, lua_CFunction set, int first, int value);
/* Reports the refusal a plain setter left on top. */
void griboI_setrefused(lua_State *L);
/* Runs a plain setter whose arguments are in place, the mark on top. */
static inline void griboI_runmarkedset(lua_State *L, lua_CFunction set) {
  if (set(L) < 0) griboI_setrefused(L);
}
/* Whether the value on top marks a plain call of a setter: not, or with
   the refusal returned to the caller (the table of plain accessors), or
   reported at once (the variable cache block, the mark of the write
   handler of globals). */
enum { GRIBO_MARK_NONE, GRIBO_MARK_RETURN, GRIBO_MARK_REPORT };
int griboI_directmark(lua_State *L);
void griboI_tm_using(lua_State *L, int lo);

/* Classes, objects and script instances (gribo_oo) */
void griboI_tm_setobjectmethods(lua_State *L);
void griboI_tm_class(lua_State *L, int lo, const char *name);
void griboI_tm_instance(lua_State *L, int tag, int lo);
void griboI_tm_linstance(lua_State *L, int tag, int lo);
void griboI_tm_pushclass(lua_State *L, int lo);
void griboI_tm_pushmate(lua_State *L, int lo);
void griboI_tm_dropmate(lua_State *L, void *p, int tag);
void griboI_tm_pushaddress(lua_State *L, void *p);

/* Member cache (gribo_mc): see its file comment */
#define GRIBO_MC_SIZE 256
#define GRIBO_MC_TAGS 1024
/* The values table holds the keys of the entries, then, from this
   position on, what the handlers' frames read (gribo_oo). */
#define GRIBO_MC_FRAME (2 * GRIBO_MC_SIZE + 1)
/* An entry is empty while its key is NULL. */
struct griboI_mcread {
  int tag;
  const char *key;
  lua_CFunction get; /* a plain getter, or NULL: the raw value */
  int value;         /* the raw value's reference */
  /* Whether a result of the getter may be an object that keeps the object
     read alive: a getter in the form gribo writes that returned a number
     or a string returns no other object than the one read. */
  int keep;
};
struct griboI_mcwrite {
  int tag;
  const char *key;
  lua_CFunction set;
};
/* What the closures of the object handlers hold, in this order: the table
   of plain accessors, the cache block, its values table. */
enum { GRIBO_MC_DIRECT, GRIBO_MC_BLOCK, GRIBO_MC_VALUES, GRIBO_MC_OWN };
struct griboI_mcache {
  int used;                 /* whether an entry was stored since the last emptying */
  int watched;              /* the tag of watched accessor tables */
  int ownref[GRIBO_MC_OWN]; /* references to what the closures hold */
  unsigned char mated[GRIBO_MC_TAGS];
  struct griboI_mcread read[GRIBO_MC_SIZE];
  struct griboI_mcwrite write[GRIBO_MC_SIZE];
};
void griboI_mc_init(lua_State *L);
static inline struct griboI_mcache *griboI_mc_of(lua_State *L) {
  return griboI_memoholds(L) ? griboI_memo.mc : griboI_openblocks(L)->mc;
}
/* Pushes the cache block and its values table. */
void griboI_mc_push(lua_State *L);
void griboI_mc_invalidate(lua_State *L, struct griboI_mcache *mc, int values);
/* A class or its accessors changed: the state's cache is emptied. */
void griboI_mc_changed(lua_State *L);
/* The plain table at lo becomes a watched accessor table. */
void griboI_mc_watch(lua_State *L, int lo);
int griboI_mc_iswatched(const struct griboI_mcache *mc, lua_State *L, int lo);
/* Whether an object of the tag may have a mate. */
static inline int griboI_mc_mated(const struct griboI_mcache *mc, int tag) {
  return tag < 0 || tag >= GRIBO_MC_TAGS || mc->mated[tag];
}
/* An object of the tag has a mate. values: the values table. */
void griboI_mc_setmated(lua_State *L, struct griboI_mcache *mc, int values, int tag);
/* The tag under which the reads of objects of the tag are cached. */
static inline int griboI_mc_readtag(const struct griboI_mcache *mc, int tag) {
  return griboI_mc_mated(mc, tag) ? ~tag : tag;
}
static inline unsigned griboI_mc_slot(int tag, const char *key) {
  return (unsigned)(((uintptr_t)key >> 3) ^ ((unsigned)tag * 40503u)) % GRIBO_MC_SIZE;
}
static inline const struct griboI_mcread *griboI_mc_findread(const struct griboI_mcache *mc, int tag,
                                                             const char *key) {
  const struct griboI_mcread *e = &mc->read[griboI_mc_slot(tag, key)];
  return e->key == key && e->tag == tag ? e : NULL;
}
static inline lua_CFunction griboI_mc_findwrite(const struct griboI_mcache *mc, int tag, const char *key) {
  const struct griboI_mcwrite *e = &mc->write[griboI_mc_slot(tag, key)];
  return e->key == key && e->tag == tag ? e->set : NULL;
}
/* key, raw: absolute positions; raw: the raw value when get is NULL, else
   the getter's result */
void griboI_mc_storeread(lua_State *L, struct griboI_mcache *mc, int values, int tag, int key,
                         lua_CFunction get, int raw);
void griboI_mc_storewrite(lua_State *L, struct griboI_mcache *mc, int values, int tag, int key,
                          lua_CFunction set);

/* Variable cache (gribo_vc): see its file comment */
#define GRIBO_VC_BITS 8
#define GRIBO_VC_SIZE (1 << GRIBO_VC_BITS)
/* An access that an entry does not serve calls the handler's slow path,
   which an entry holds in place of an accessor (gribo_tm). */
int griboI_tm_getglobalslow(lua_State *L);
int griboI_tm_setglobalslow(lua_State *L);
struct griboI_vcentry {
  const void *table; /* the accessor table's address; NULL: free */
  lua_CFunction get;
  lua_CFunction set;      /* in place: reads the value where the event puts it */
  lua_CFunction movedset; /* NULL: none */
};
struct griboI_vcache {
  struct griboI_vcentry entry[GRIBO_VC_SIZE];
};
void griboI_vc_init(lua_State *L);
/* Pushes the cache block. */
void griboI_vc_push(lua_State *L);
static inline struct griboI_vcache *griboI_vc_of(lua_State *L) {
  return griboI_memoholds(L) ? griboI_memo.vc : griboI_openblocks(L)->vc;
}
/* The entry where the accessor table at address t is cached, if anywhere. */
static inline struct griboI_vcentry *griboI_vc_entry(struct griboI_vcache *vc, const void *t) {
  /* Fibonacci hashing: the top bits of the product mix every bit */
  return &vc->entry[(uint64_t)(uintptr_t)t * 0x9E3779B97F4A7C15u >> (64 - GRIBO_VC_BITS)];
}
/* The table at t serves get (or set) as a plain call. */
void griboI_vc_storeget(lua_State *L, struct griboI_vcache *vc, int t, lua_CFunction get);
void griboI_vc_storeset(lua_State *L, struct griboI_vcache *vc, int t, lua_CFunction set, int form);
/* The accessors of the table at t changed. */
void griboI_vc_drop(lua_State *L, int t);

/* Ownership (gribo_ow) */
void griboI_tm_undoclone(lua_State *L, int tag, void *value);
int griboI_tm_gcevent(lua_State *L);
/* takeownership's step: a full collection, then the record */
void griboI_tm_takeownership(lua_State *L, void *value, int tag);
/* Deletes nothing; drops every record of p and marks its views deleted. */
void griboI_tm_forget(lua_State *L, void *p, int tag);
/* Pushes the script-side "delete" of a class: the destructor wrapper, after
   which the object is forgotten. */
void griboI_tm_pushdelete(lua_State *L, lua_CFunction destructor);
void griboI_tm_initdeleted(lua_State *L);
/* Records a push of an owned address with tag. */
void griboI_tm_noteview(lua_State *L, void *p, int tag);
/* The userdata at view, read through the object at object, keeps it alive. */
void griboI_tm_keep(lua_State *L, int object, int view);
void griboI_tm_usertype(lua_State *L, int tag);

/* Accessors installed by the registration (gribo_rg) */
int griboI_get_array(lua_State *L);
int griboI_const_global_array(lua_State *L);
int griboI_const_array(lua_State *L);

/* Pushes the raw field key of the table at lo. */
static inline void griboI_rawfield(lua_State *L, int lo, const char *key) {
  lua_pushstring(L, key);
  lua_rawget(L, lo);
}

/* An argument position beyond the top, or 0 (no value), holds nothing. */
static inline int griboI_isabsent(lua_State *L, int narg) { return narg == 0 || abs(narg) > lua_gettop(L); }

/* A stack position that stays valid while values are pushed. */
static inline int griboI_absindex(lua_State *L, int lo) { return lo < 0 ? lua_gettop(L) + lo + 1 : lo; }

#ifdef __cplusplus
}
#endif

#endif
