/*
** gribo_ow.c -- objects owned by Lua.
**
** The clone table maps an owned address to the tag of its owning userdata.
** Addresses are keys as numbers: userdata without a gc event are freed
** first when the state closes, so they cannot be keys of what closing still
** reads. When the collector frees the owning userdata the object is
** deleted: with its release record when it has one (C++ copies made by
** gribo_newcopy: delete with the destructor), else through the nearest
** "delete" of its class, given a userdata with the non-const tag, else with
** the release of its class (C++ classes that the binding makes with new:
** the class of its tag, or the nearest base whose destructor is virtual),
** else with free (byte copies made by gribo_copy, C structures).
**
** An object that is deleted, by the collector or by a script's delete, is
** forgotten: its clone entry, release record and mates go, and the
** userdata that could still reach it are re-tagged with the deleted-object
** tag, whose events raise an error: the script's own userdata, the views
** of its address (every tag it was pushed with while owned) and what was
** kept for it (members and elements read through it, which keep their
** object alive while they live). A later use of them is a clear Lua error,
** never an access through a dangling pointer; member reads pay nothing.
*/
#include <stdint.h>
#include <string.h>

#include "gribo_int.h"

/* Pushes the entry of address p in the registry table key, with the table
   below it. */
static void pushentry(lua_State *L, const char *key, void *p) {
  griboI_getregistry(L, key);
  griboI_tm_pushaddress(L, p);
  lua_rawget(L, -2);
}

/* Sets the entry of address p in the registry table key to the value on
   top, which is popped. */
static void setentry(lua_State *L, const char *key, void *p) {
  griboI_getregistry(L, key);
  griboI_tm_pushaddress(L, p);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

static void dropentry(lua_State *L, const char *key, void *p) {
  lua_pushnil(L);
  setentry(L, key, p);
}

void *gribo_copy(lua_State *L, void *value, size_t size) {
  void *copy = malloc(size);
  if (copy == NULL) gribo_error(L, "insuficient memory"); /* the documented text, spelling included */
  memcpy(copy, value, size);
  return copy;
}

void *gribo_doclone(lua_State *L, void *value, int tag) {
  lua_pushnumber(L, tag);
  setentry(L, GRIBO_REG_CLONE, value);
  return value;
}

/* Release records: address of the block -> address of its static
   gribo_release record. */
void gribo_setrelease(lua_State *L, void *block, const gribo_release *how) {
  griboI_tm_pushaddress(L, (void *)how);
  setentry(L, GRIBO_REG_RELEASE, block);
}

/* Class releases: tag -> address of the static gribo_release record; -tag
   -> 1 when the destructor is virtual, so that the release also serves
   objects of derived classes. */
void gribo_setclassrelease(lua_State *L, int tag, const gribo_release *how, int isvirtual) {
  if (how == NULL) return;
  griboI_getregistry(L, GRIBO_REG_CLASSREL);
  lua_pushnumber(L, tag);
  griboI_tm_pushaddress(L, (void *)how);
  lua_rawset(L, -3);
  lua_pushnumber(L, -tag);
  if (isvirtual) lua_pushnumber(L, 1);
  else lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void griboI_tm_takeownership(lua_State *L, void *value, int tag) {
  lua_setgcthreshold(L, 0);
  gribo_doclone(L, value, tag);
}

/* Pushes t[key] for the number key in the table at t; with create, makes
   an empty table there when there is none. */
static void subtable(lua_State *L, int t, double key, int create) {
  lua_pushnumber(L, key);
  lua_rawget(L, t);
  if (create && !lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushnumber(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, t);
  }
}

static double address(void *p) { return (double)(uintptr_t)p; }

/* Views: for an owned address, every tag it was pushed with
   ("gribo_tbl_view": address -> (tag -> true)). */
void griboI_tm_noteview(lua_State *L, void *p, int tag) {
  int v;
  pushentry(L, GRIBO_REG_CLONE, p);
  if (!lua_isnumber(L, -1)) {
    lua_pop(L, 2);
    return;
  }
  lua_pop(L, 2);
  griboI_getregistry(L, GRIBO_REG_VIEW);
  v = lua_gettop(L);
  subtable(L, v, address(p), 1);
  lua_pushnumber(L, tag);
  lua_pushnumber(L, 1);
  lua_rawset(L, -3);
  lua_settop(L, v - 1);
}

/* Keep links: a userdata that a getter or an element read gave for an
   object (a member or element inside it, at another address or with
   another tag) keeps that object alive ("gribo_tbl_keep": tag -> (address
   -> object)); "gribo_tbl_kept" lists them per object address (address ->
   (view address -> view tag)), so that they die with it. */
void griboI_tm_keep(lua_State *L, int object, int view) {
  void *p;
  void *v;
  int vtag, top = lua_gettop(L);
  object = griboI_absindex(L, object);
  view = griboI_absindex(L, view);
  if (!lua_isuserdata(L, object) || !lua_isuserdata(L, view) || lua_equal(L, object, view)) return;
  p = lua_touserdata(L, object);
  v = lua_touserdata(L, view);
  vtag = lua_tag(L, view);
  /* only a view whose collection drops the link (plain userdata and other
     tags without the gc event would keep the object forever) */
  if (vtag == LUA_TUSERDATA) return;
  lua_gettagmethod(L, vtag, "gc");
  if (!lua_iscfunction(L, -1)) {
    lua_settop(L, top);
    return;
  }
  lua_pop(L, 1);
  griboI_getregistry(L, GRIBO_REG_KEEP);
  subtable(L, lua_gettop(L), vtag, 1);
  griboI_tm_pushaddress(L, v);
  lua_pushvalue(L, object);
  lua_rawset(L, -3);
  griboI_getregistry(L, GRIBO_REG_KEPT);
  subtable(L, lua_gettop(L), address(p), 1);
  griboI_tm_pushaddress(L, v);
  lua_pushnumber(L, vtag);
  lua_rawset(L, -3);
  lua_settop(L, top);
}

/* Drops the keep link of the view (v, vtag), in both tables. */
static void dropkeep(lua_State *L, void *v, int vtag) {
  int top = lua_gettop(L), k;
  griboI_getregistry(L, GRIBO_REG_KEEP);
  subtable(L, lua_gettop(L), vtag, 0);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return;
  }
  k = lua_gettop(L);
  griboI_tm_pushaddress(L, v);
  lua_rawget(L, k);
  if (lua_isuserdata(L, -1)) {
    void *p = lua_touserdata(L, -1);
    griboI_getregistry(L, GRIBO_REG_KEPT);
    subtable(L, lua_gettop(L), address(p), 0);
    if (lua_istable(L, -1)) {
      griboI_tm_pushaddress(L, v);
      lua_pushnil(L);
      lua_rawset(L, -3);
    }
  }
  griboI_tm_pushaddress(L, v);
  lua_pushnil(L);
  lua_rawset(L, k);
  lua_settop(L, top);
}

/* Marks the userdata of p with tag as deleted and drops its mate. */
static void markdeleted(lua_State *L, void *p, int tag, int deleted) {
  if (tag == 0 || tag == deleted) return;
  lua_pushusertag(L, p, tag);
  lua_settag(L, deleted);
  lua_pop(L, 1);
  griboI_tm_dropmate(L, p, tag);
}

/* Calls mark for every (number key, number value) of the subtable of
   address p in the registry table key, then drops the subtable. */
static void eachof(lua_State *L, const char *key, void *p, void (*mark)(lua_State *, double, double, void *),
                   void *data) {
  int top = lua_gettop(L), r, t;
  griboI_getregistry(L, key);
  r = lua_gettop(L);
  subtable(L, r, address(p), 0);
  t = lua_gettop(L);
  if (lua_istable(L, t)) {
    lua_pushnumber(L, address(p));
    lua_pushnil(L);
    lua_rawset(L, r);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
      double k = lua_tonumber(L, -2), v = lua_tonumber(L, -1);
      lua_pop(L, 1);
      mark(L, k, v, data);
    }
  }
  lua_settop(L, top);
}

struct marking {
  void *p;
  int skip, deleted;
};

static void forgetobject(lua_State *L, void *p, int skip, int deleted);

static void markview(lua_State *L, double tag, double unused, void *data) {
  struct marking *m = (struct marking *)data;
  (void)unused;
  if ((int)tag != m->skip) markdeleted(L, m->p, (int)tag, m->deleted);
}

static void markkept(lua_State *L, double v, double vtag, void *data) {
  void *view = (void *)(uintptr_t)v;
  dropkeep(L, view, (int)vtag);
  markdeleted(L, view, (int)vtag, ((struct marking *)data)->deleted);
  forgetobject(L, view, 0, ((struct marking *)data)->deleted);
}

/* Marks the recorded views of p (but the userdata of tag skip) and the
   userdata that were kept for it, and theirs in turn. */
static void forgetobject(lua_State *L, void *p, int skip, int deleted) {
  struct marking m;
  m.p = p;
  m.skip = skip;
  m.deleted = deleted;
  eachof(L, GRIBO_REG_VIEW, p, markview, &m);
  eachof(L, GRIBO_REG_KEPT, p, markkept, &m);
}

/* Only an owned address has a release record and recorded views. */
static void forget(lua_State *L, void *p, int tag, int owned, int deleted) {
  if (owned) {
    dropentry(L, GRIBO_REG_RELEASE, p);
    eachof(L, GRIBO_REG_VIEW, p, markview, &(struct marking){p, tag, deleted});
  }
  griboI_tm_dropmate(L, p, tag);
  eachof(L, GRIBO_REG_KEPT, p, markkept, &(struct marking){p, tag, deleted});
}

/* Drops the clone entry of p; 1 when there was one. */
static int disown(lua_State *L, void *p) {
  int owned;
  pushentry(L, GRIBO_REG_CLONE, p);
  owned = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (owned) {
    griboI_tm_pushaddress(L, p);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  return owned;
}

void griboI_tm_forget(lua_State *L, void *p, int tag) {
  int owned = disown(L, p);
  forget(L, p, tag, owned, griboI_gettag(L, GRIBO_TAG_DELETED));
}

/* The release record of p, or NULL. */
static const gribo_release *releaseof(lua_State *L, void *p) {
  const gribo_release *how;
  pushentry(L, GRIBO_REG_RELEASE, p);
  how = lua_isnumber(L, -1) ? (const gribo_release *)(uintptr_t)lua_tonumber(L, -1) : NULL;
  lua_pop(L, 2);
  return how;
}

/* Calls the nearest "delete" of the class of tag on p; 0 when the class
   has no C function of that name. */
static int calldelete(lua_State *L, void *p, int tag) {
  int top = lua_gettop(L), plain;
  griboI_getregistry(L, GRIBO_REG_CLASS);
  lua_pushnumber(L, tag);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return 0;
  }
  lua_pushstring(L, "delete");
  lua_gettable(L, -2);
  if (!lua_iscfunction(L, -1)) {
    lua_settop(L, top);
    return 0;
  }
  plain = griboI_tt_isconst(L, tag) ? griboI_tt_variant(L, tag) : tag;
  lua_pushusertag(L, p, plain);
  lua_call(L, 1, 0);
  lua_settop(L, top);
  return 1;
}

/* The release of the class of tag, or of its nearest base whose destructor
   is virtual; NULL when there is none. */
static const gribo_release *classreleaseof(lua_State *L, int tag) {
  const gribo_release *how = NULL;
  int top = lua_gettop(L), own = 1;
  if (griboI_tt_isconst(L, tag)) tag = griboI_tt_variant(L, tag);
  griboI_getregistry(L, GRIBO_REG_CLASSREL);
  while (how == NULL && tag != 0) {
    lua_pushnumber(L, own ? tag : -tag);
    lua_rawget(L, top + 1);
    if (lua_isnumber(L, -1) && !own) {
      lua_pushnumber(L, tag);
      lua_rawget(L, top + 1);
    }
    if (lua_isnumber(L, -1)) how = (const gribo_release *)(uintptr_t)lua_tonumber(L, -1);
    lua_settop(L, top + 1);
    tag = griboI_tt_basetag(L, tag);
    own = 0;
  }
  lua_settop(L, top);
  return how;
}

void griboI_tm_undoclone(lua_State *L, int tag, void *value) {
  const gribo_release *how;
  int owner;
  pushentry(L, GRIBO_REG_CLONE, value);
  owner = lua_isnumber(L, -1) ? (int)lua_tonumber(L, -1) : 0;
  lua_pop(L, 2);
  if (owner == 0 || owner != tag) return;
  dropentry(L, GRIBO_REG_CLONE, value);
  how = releaseof(L, value);
  if (how != NULL) how->release(value);
  else if (!calldelete(L, value, tag)) {
    how = classreleaseof(L, tag);
    if (how != NULL) how->release(value);
    else free(value);
  }
  forget(L, value, tag, 1, griboI_gettag(L, GRIBO_TAG_DELETED));
}

int griboI_tm_gcevent(lua_State *L) {
  void *p = lua_touserdata(L, 1);
  int tag = lua_tag(L, 1);
  griboI_tm_undoclone(L, tag, p);
  dropkeep(L, p, tag);
  return 0;
}

/* A deleted userdata stays in Lua's userdata table until it is collected,
   in the chain of its address, which the next object at that address walks:
   deletions count towards the next collection, so that such chains stay
   short when a script deletes much and allocates little. Shared by every
   state; it only paces collections. */
static int deleted_since;

static void pacecollection(lua_State *L) {
  int limit = 4 * lua_getgccount(L);
  if (++deleted_since > (limit < 256 ? 256 : limit)) {
    deleted_since = 0;
    lua_setgcthreshold(L, 0);
  }
}

/* Script deletion: the class's "delete" wrapper, then the object is
   forgotten. (arguments..., upvalues: the generated wrapper and the
   deleted-object tag) */
static int delete_object(lua_State *L) {
  lua_CFunction destructor = lua_tocfunction(L, -2);
  int deleted = (int)lua_tonumber(L, -1);
  void *p = NULL;
  int tag = 0, n;
  lua_pop(L, 2);
  if (lua_isuserdata(L, 1)) {
    p = lua_touserdata(L, 1);
    tag = lua_tag(L, 1);
  }
  n = destructor(L);
  if (p != NULL) {
    lua_pushvalue(L, 1);
    lua_settag(L, deleted);
    lua_pop(L, 1);
    forget(L, p, tag, disown(L, p), deleted);
    pacecollection(L);
  }
  return n;
}

void griboI_tm_pushdelete(lua_State *L, lua_CFunction destructor) {
  lua_pushcfunction(L, destructor);
  lua_pushnumber(L, griboI_gettag(L, GRIBO_TAG_DELETED));
  lua_pushcclosure(L, delete_object, 2);
}

/* Events of deleted objects */

static int deleted_use(lua_State *L) {
  lua_error(L, "use of a deleted object");
  return 0;
}

void griboI_tm_initdeleted(lua_State *L) {
  int deleted = griboI_gettag(L, GRIBO_TAG_DELETED);
  griboI_tt_register(L, deleted, "deleted object");
  lua_pushcfunction(L, deleted_use);
  lua_settagmethod(L, deleted, "gettable");
  lua_pushcfunction(L, deleted_use);
  lua_settagmethod(L, deleted, "settable");
}

/* User types that are not bound classes: their copies are released too. */
void griboI_tm_usertype(lua_State *L, int tag) {
  lua_gettagmethod(L, griboI_gettag(L, GRIBO_TAG_INSTANCE), "gc");
  lua_settagmethod(L, tag, "gc");
}
