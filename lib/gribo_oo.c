/*
** gribo_oo.c -- class tables, bound objects and script instances: member
** lookup through raw fields, ".get", ".set" and the ".base" chain, numeric
** indexing through operator_get and operator_set, arithmetic and
** comparison operators, and mates (the fields a script adds to one object).
**
** Mates live in "gribo_tbl_mate" as tag -> (address as a number -> mate),
** so a mate never holds its object's userdata: an owned object with a mate
** is still collected, and its mates go with it (gribo_ow). The same address
** seen with another tag has its own mate.
**
** The member handlers reach the class and mate tables and the library's
** field names through their closures or the member cache block (gribo_mc),
** so a member access reads no registry entry and makes no string.
*/
#include <stdint.h>
#include <string.h>

#include "gribo_int.h"

/* Calls the accessor or operator on top, already given its n arguments,
   and leaves one value: nil when the call failed (reported already). */
static void call1(lua_State *L, int n) {
  if (lua_call(L, n, 1) != 0) lua_pushnil(L);
}

void griboI_tm_pushaddress(lua_State *L, void *p) { lua_pushnumber(L, (double)(uintptr_t)p); }

/* Every handler here but the object handlers is a closure over three
   upvalues, which follow the event's arguments: the table of accessors that
   run as plain calls, the member cache and its values table. The object
   handlers hold none of them (reading) or the first (writing), and push the
   others from the cache block's references before anything but a cached
   access (pushown). A handler that
   does more than a cached access first pushes its frame, in this order:
   the table of accessors that run as plain calls, the class registry, the
   mate table, the member cache and its values table, and three field
   names: ".base", and ".get" and "operator_get" for reading handlers or
   ".set" and "operator_set" for writing ones. The values table holds them
   at FRAME + their place (the writing names after UP_COUNT), so a call
   copies three upvalues, not the whole frame. */
enum { UP_DIRECT, UP_CLASSES, UP_MATES, UP_CACHE, UP_VALUES, UP_BASE, UP_ACCESSORS, UP_NUMERIC, UP_COUNT };
enum {
  OWN_DIRECT = GRIBO_MC_DIRECT,
  OWN_CACHE = GRIBO_MC_BLOCK,
  OWN_VALUES = GRIBO_MC_VALUES,
  OWN_COUNT = GRIBO_MC_OWN
};
#define FRAME GRIBO_MC_FRAME
static const char *const names[] = {".base", ".get", "operator_get", ".set", "operator_set"};

/* Pushes the frame of a reading or writing handler; its first position. */
static int pushframe(lua_State *L, int write) {
  int own = lua_gettop(L) - OWN_COUNT + 1;
  int i;
  for (i = 0; i < UP_COUNT; i++) {
    if (i == UP_DIRECT) lua_pushvalue(L, own + OWN_DIRECT);
    else if (i == UP_CACHE || i == UP_VALUES)
      lua_pushvalue(L, own + (i == UP_CACHE ? OWN_CACHE : OWN_VALUES));
    else
      lua_rawgeti(L, own + OWN_VALUES,
                  FRAME + (write && i >= UP_ACCESSORS ? i + UP_COUNT - UP_ACCESSORS : i));
  }
  return own + OWN_COUNT;
}

/* Pushes the closure values of the other handlers from the first one an
   object handler does not hold. */
static void pushown(lua_State *L, const struct griboI_mcache *mc, int first) {
  int i;
  for (i = first; i < OWN_COUNT; i++) lua_getref(L, mc->ownref[i]);
}

/* Pushes the raw field of the table at t named by upvalue u. */
static void upfield(lua_State *L, int t, int up, int u) {
  lua_pushvalue(L, up + u);
  lua_rawget(L, t);
}

/* Pushes the entry for the tag of the value at lo in the table at t. */
static void rawtagged(lua_State *L, int t, int lo) {
  lua_pushnumber(L, lua_tag(L, lo));
  lua_rawget(L, t);
}

/* Lua's number test, without trying to convert strings that cannot
   begin a number. */
static int isnumeric(lua_State *L, int lo) {
  const char *s;
  int c;
  if (lua_type(L, lo) != LUA_TSTRING) return lua_type(L, lo) == LUA_TNUMBER;
  s = lua_tostring(L, lo);
  c = (unsigned char)s[0];
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '\0') return 0;
  return lua_isnumber(L, lo);
}

/* Pushes the mate of the value at lo, mate table at m; nil for none. */
static void pushmate(lua_State *L, int m, int lo) {
  if (!lua_isuserdata(L, lo)) {
    lua_pushnil(L);
    return;
  }
  rawtagged(L, m, lo);
  if (lua_istable(L, -1)) {
    griboI_tm_pushaddress(L, lua_touserdata(L, lo));
    lua_rawget(L, -2);
  } else lua_pushnil(L);
  lua_remove(L, -2);
}

static int class_settable(lua_State *L);

/* What a walk of an object's class chain found, for the member cache:
   cacheable while every table it read is watched. NULL: not recorded. */
struct walk {
  int cacheable;
  lua_CFunction accessor; /* a plain getter or setter found */
  int raw;                /* position of a raw value found, or 0 */
};

/* Whether the tables a walk reads at the level t are watched. */
static int watchedlevel(lua_State *L, int up, int t) {
  const struct griboI_mcache *mc = (const struct griboI_mcache *)lua_touserdata(L, up + UP_CACHE);
  int yes;
  lua_gettagmethod(L, lua_tag(L, t), "settable");
  yes = lua_tocfunction(L, -1) == class_settable;
  lua_pop(L, 1);
  if (!yes) return 0;
  upfield(L, t, up, UP_ACCESSORS);
  yes = !lua_istable(L, -1) || griboI_mc_iswatched(mc, L, lua_gettop(L));
  lua_pop(L, 1);
  return yes;
}

/* Calls the getter on top found for the object and key; a plain one is
   noted in the walk. */
static void walkget(lua_State *L, int up, int object, int key, struct walk *w) {
  lua_CFunction f = w != NULL ? griboI_directof(L, up + UP_DIRECT, object, NULL) : NULL;
  if (f != NULL) {
    w->accessor = f;
    griboI_rundirectget(L, f);
  } else griboI_callget(L, up + UP_DIRECT, object, key);
}

/* Walks the class chain from the table at start and pushes one value:
   at each level the raw field, then operator_get (numeric key) or the
   getter in ".get", called with the object and the key. The value ends on
   top; what the walk read stays below it (handlers return the top only). */
static void oo_gettable(lua_State *L, int up, int object, int start, int key, struct walk *w) {
  int numeric = -1; /* tested at the first raw miss */
  int t = start;
  while (lua_istable(L, t)) {
    if (w != NULL && w->cacheable) w->cacheable = watchedlevel(L, up, t);
    lua_pushvalue(L, key);
    lua_rawget(L, t);
    if (!lua_isnil(L, -1)) {
      if (w != NULL) w->raw = lua_gettop(L);
      return;
    }
    if (numeric < 0) numeric = isnumeric(L, key);
    if (numeric) upfield(L, t, up, UP_NUMERIC);
    else {
      upfield(L, t, up, UP_ACCESSORS);
      if (!lua_istable(L, -1)) lua_pushnil(L);
      else {
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
      }
    }
    if (!lua_isnil(L, -1)) {
      if (numeric) {
        lua_pushvalue(L, object);
        lua_pushvalue(L, key);
        call1(L, 2);
      } else walkget(L, up, object, key, w);
      if (lua_isuserdata(L, -1)) griboI_tm_keep(L, object, -1);
      return;
    }
    upfield(L, t, up, UP_BASE);
    if (lua_stackspace(L) < 8) /* a deep chain: drop what was read */
    {
      lua_insert(L, start + 1);
      lua_settop(L, start + 1);
    }
    t = lua_gettop(L);
  }
  lua_pushnil(L);
}

/* Calls the nearest setter of key from the table at start with the object
   and the value; 1 when there was one. */
static int oo_settable(lua_State *L, int up, int object, int start, int key, int value, struct walk *w) {
  int top = lua_gettop(L), t = start;
  while (lua_istable(L, t)) {
    if (w != NULL && w->cacheable) w->cacheable = watchedlevel(L, up, t);
    upfield(L, t, up, UP_ACCESSORS);
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, key);
      lua_rawget(L, -2);
      if (!lua_isnil(L, -1)) {
        int form = 0;
        lua_CFunction f = w != NULL ? griboI_directof(L, up + UP_DIRECT, object, &form) : NULL;
        if (f != NULL && form == GRIBO_SET_MOVED) {
          if (w->cacheable) /* recorded before the call changes the frame */
            griboI_mc_storewrite(L, (struct griboI_mcache *)lua_touserdata(L, up + UP_CACHE), up + UP_VALUES,
                                 lua_tag(L, object), key, f);
          griboI_rundirectset(L, up + UP_DIRECT, f, 2, value);
        } else griboI_callset(L, up + UP_DIRECT, object, value);
        lua_settop(L, top);
        return 1;
      }
    }
    upfield(L, t, up, UP_BASE);
    if (lua_stackspace(L) < 8) /* a deep chain: drop what was read */
    {
      lua_insert(L, top + 1);
      lua_settop(L, top + 1);
    }
    t = lua_gettop(L);
  }
  lua_settop(L, top);
  return 0;
}

/* Class tables: (class table, key [, value]) */

static int class_index(lua_State *L) {
  oo_gettable(L, pushframe(L, 0), 1, 1, 2, NULL);
  return 1;
}

static int class_settable(lua_State *L) {
  int up = pushframe(L, 1);
  if (!oo_settable(L, up, 1, 1, 2, 3, NULL)) {
    griboI_mc_invalidate(L, (struct griboI_mcache *)lua_touserdata(L, up + UP_CACHE), up + UP_VALUES);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 1);
  }
  return 0;
}

/* Objects: (object, key [, value]) */

/* A plain getter whose result may have to keep the object read alive. */
static GRIBO_NOINLINE int keptget(lua_State *L, lua_CFunction get) {
  griboI_rundirectget(L, get);
  if (lua_isuserdata(L, -1)) griboI_tm_keep(L, 1, -1);
  return 1;
}

/* The entry of the member cache that serves a read of the string key now,
   or NULL: none, or its getter may not run as a plain call now. pushed:
   whether the handler pushed anything (at entry the engine leaves
   LUA_MINSTACK free). */
static inline const struct griboI_mcread *cachedentry(lua_State *L, struct griboI_mcache *mc, int tag,
                                                      int pushed) {
  const struct griboI_mcread *e = griboI_mc_findread(mc, tag, lua_tostring(L, 2));
  if (e == NULL || e->get == NULL) return e;
  if (lua_touserdata(L, 1) == NULL || (pushed && lua_stackspace(L) < LUA_MINSTACK)) return NULL;
  return e;
}

/* Serves a read from its entry; the count of the handler's results. A
   getter whose result needs no keeping is the handler's last call: the
   engine takes the first of its results (nil for none). */
static inline int cachedget(lua_State *L, const struct griboI_mcread *e) {
  if (e->get == NULL) return lua_getref(L, e->value);
  if (!e->keep) return e->get(L);
  return keptget(L, e->get);
}

/* A read that the member cache did not serve: the mate, then the walk,
   whose result is cached when it may be. up: the frame, or 0. */
static int uncachedget(lua_State *L, int up, struct griboI_mcache *mc, int tag, int isstring) {
  struct walk w = {1, NULL, 0};
  if (up == 0) up = pushframe(L, 0);
  rawtagged(L, up + UP_CLASSES, 1);
  oo_gettable(L, up, 1, lua_gettop(L), 2, isstring ? &w : NULL);
  if (isstring && w.cacheable && (w.raw != 0 || w.accessor != NULL))
    griboI_mc_storeread(L, mc, up + UP_VALUES, griboI_mc_readtag(mc, tag), 2, w.accessor,
                        w.accessor != NULL ? lua_gettop(L) : w.raw);
  return 1;
}

/* Pushes the mate's field for the key and returns 1, or 0 for none; the
   frame pushed first is at *up. */
static int mateget(lua_State *L, int *up, void *object) {
  *up = pushframe(L, 0);
  rawtagged(L, *up + UP_MATES, 1);
  if (!lua_istable(L, -1)) return 0;
  griboI_tm_pushaddress(L, object);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) return 0;
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  return !lua_isnil(L, -1);
}

/* Any read the common path of instance_gettable does not serve. */
static GRIBO_NOINLINE int instance_get(lua_State *L, struct griboI_mcache *mc, int tag) {
  const struct griboI_mcread *e;
  int up = 0;
  int isstring = lua_type(L, 2) == LUA_TSTRING;
  pushown(L, mc, OWN_DIRECT);
  if (griboI_mc_mated(mc, tag)) {
    if (mateget(L, &up, lua_touserdata(L, 1))) return 1;
    lua_settop(L, up + UP_COUNT - 1); /* what the mate lookup read */
    if (isstring && (e = cachedentry(L, mc, griboI_mc_readtag(mc, tag), 1)) != NULL) return cachedget(L, e);
  }
  return uncachedget(L, up, mc, tag, isstring);
}

/* (object, key): an entry under the tag itself is a read of a tag without
   mates. */
static int instance_gettable(lua_State *L) {
  struct griboI_mcache *mc = griboI_mc_of(L);
  int tag = lua_tag(L, 1);
  const struct griboI_mcread *e;
  if (lua_type(L, 2) == LUA_TSTRING && (e = cachedentry(L, mc, tag, 0)) != NULL) return cachedget(L, e);
  return instance_get(L, mc, tag);
}

/* The mate of the object at lo, made when it has none. */
static void newmate(lua_State *L, int up, int lo) {
  int mates = up + UP_MATES;
  griboI_mc_setmated(L, (struct griboI_mcache *)lua_touserdata(L, up + UP_CACHE), up + UP_VALUES,
                     lua_tag(L, lo));
  rawtagged(L, mates, lo);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushnumber(L, lua_tag(L, lo));
    lua_pushvalue(L, -2);
    lua_rawset(L, mates);
  }
  griboI_tm_pushaddress(L, lua_touserdata(L, lo));
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    griboI_tm_pushaddress(L, lua_touserdata(L, lo));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

/* Any write the common path of instance_settable does not serve. */
static GRIBO_NOINLINE int instance_set(lua_State *L) {
  int up, c, numeric;
  struct walk w = {1, NULL, 0};
  pushown(L, griboI_mc_of(L), OWN_DIRECT + 1);
  up = pushframe(L, 1);
  rawtagged(L, up + UP_CLASSES, 1);
  c = lua_gettop(L);
  numeric = isnumeric(L, 2);
  if (lua_istable(L, c) && numeric) {
    upfield(L, c, up, UP_NUMERIC);
    if (!lua_isnil(L, -1)) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 2);
      lua_pushvalue(L, 3);
      lua_call(L, 3, 0);
      return 0;
    }
    lua_pop(L, 1);
  }
  if (oo_settable(L, up, 1, c, 2, 3, lua_type(L, 2) == LUA_TSTRING && !numeric ? &w : NULL)) return 0;
  newmate(L, up, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  return 0;
}

/* (object, key, value, the table of plain accessors) */
static int instance_settable(lua_State *L) {
  /* nothing pushed yet: the engine left LUA_MINSTACK free for a plain call */
  if (lua_type(L, 2) == LUA_TSTRING && lua_touserdata(L, 1) != NULL) {
    lua_CFunction set = griboI_mc_findwrite(griboI_mc_of(L), lua_tag(L, 1), lua_tostring(L, 2));
    if (set != NULL) {
      lua_remove(L, 2); /* the value where the setter reads it, the mark of a plain call on top */
      griboI_runmarkedset(L, set);
      return 0;
    }
  }
  return instance_set(L);
}

/* Script instances: (instance, key) */

static int linstance_index(lua_State *L) {
  int up = pushframe(L, 0);
  rawtagged(L, up + UP_CLASSES, 1);
  oo_gettable(L, up, 1, lua_gettop(L), 2, NULL);
  return 1;
}

/* Operators: (first operand, second operand, event name) */

static void gen_operator(lua_State *L) {
  const char *method = griboI_tt_concat("operator_", lua_tostring(L, 3));
  lua_pushvalue(L, 1);
  lua_pushstring(L, method);
  lua_gettable(L, -2);
  lua_remove(L, -2);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  call1(L, 2);
}

static int instance_operator(lua_State *L) {
  gen_operator(L);
  return 1;
}

/* True when the result truncates to a non-zero integer; compared as a
   double, so that no out-of-range conversion happens. */
static int instance_relational(lua_State *L) {
  double n;
  gen_operator(L);
  n = lua_tonumber(L, -1);
  if (!(n >= 1 || n <= -1)) lua_pushnil(L);
  return 1;
}

/* Installing the handlers */

static void setclosure(lua_State *L, int tag, const char *event, lua_CFunction f) {
  griboI_getregistry(L, GRIBO_REG_DIRECT);
  griboI_mc_push(L);
  lua_pushcclosure(L, f, OWN_COUNT);
  lua_settagmethod(L, tag, event);
}

/* Stores a value of the frames in the values table on top. */
static void setframe(lua_State *L, int i, const char *registry, const char *name) {
  if (registry != NULL) griboI_getregistry(L, registry);
  else lua_pushstring(L, name);
  lua_rawseti(L, -2, FRAME + i);
}

static void setframes(lua_State *L) {
  int i;
  griboI_mc_push(L);
  setframe(L, UP_CLASSES, GRIBO_REG_CLASS, NULL);
  setframe(L, UP_MATES, GRIBO_REG_MATE, NULL);
  for (i = 0; i < 5; i++) setframe(L, UP_BASE + i, NULL, names[i]);
  lua_pop(L, 2);
}

void griboI_tm_setobjectmethods(lua_State *L) {
  int class_tag = griboI_gettag(L, GRIBO_TAG_CLASS);
  int instance = griboI_gettag(L, GRIBO_TAG_INSTANCE);
  int linstance = griboI_gettag(L, GRIBO_TAG_LINSTANCE);
  static const char *const operators[] = {"add", "sub", "mul", "div"};
  int i;
  setframes(L);
  setclosure(L, class_tag, "index", class_index);
  setclosure(L, class_tag, "settable", class_settable);
  lua_pushcfunction(L, instance_gettable);
  lua_settagmethod(L, instance, "gettable");
  griboI_getregistry(L, GRIBO_REG_DIRECT);
  lua_pushcclosure(L, instance_settable, 1);
  lua_settagmethod(L, instance, "settable");
  for (i = 0; i < 4; i++) {
    lua_pushcfunction(L, instance_operator);
    lua_settagmethod(L, instance, operators[i]);
  }
  lua_pushcfunction(L, instance_relational);
  lua_settagmethod(L, instance, "lt");
  lua_pushcfunction(L, griboI_tm_gcevent);
  lua_settagmethod(L, instance, "gc");
  setclosure(L, linstance, "index", linstance_index);
}

/* Class tables and object tags */

void griboI_tm_class(lua_State *L, int lo, const char *name) {
  int classtag = griboI_gettag(L, GRIBO_TAG_CLASS);
  int tag = lua_newtag(L);
  lua_copytagmethods(L, tag, classtag);
  griboI_tt_register(L, tag, griboI_tt_concat("class ", name));
  griboI_tt_sethierarchy(L, tag, classtag);
  lua_pushvalue(L, lo);
  lua_settag(L, tag);
  lua_pop(L, 1);
}

static void bindclass(lua_State *L, int tag, int lo, const char *generic) {
  lo = griboI_absindex(L, lo);
  griboI_getregistry(L, GRIBO_REG_CLASS);
  lua_pushnumber(L, tag);
  lua_pushvalue(L, lo);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_copytagmethods(L, tag, griboI_gettag(L, generic));
  griboI_mc_changed(L);
}

void griboI_tm_instance(lua_State *L, int tag, int lo) { bindclass(L, tag, lo, GRIBO_TAG_INSTANCE); }

void griboI_tm_linstance(lua_State *L, int tag, int lo) { bindclass(L, tag, lo, GRIBO_TAG_LINSTANCE); }

void griboI_tm_pushclass(lua_State *L, int lo) {
  lo = griboI_absindex(L, lo);
  griboI_getregistry(L, GRIBO_REG_CLASS);
  rawtagged(L, lua_gettop(L), lo);
  lua_remove(L, -2);
}

void griboI_tm_pushmate(lua_State *L, int lo) {
  lo = griboI_absindex(L, lo);
  griboI_getregistry(L, GRIBO_REG_MATE);
  pushmate(L, lua_gettop(L), lo);
  lua_remove(L, -2);
}

void griboI_tm_dropmate(lua_State *L, void *p, int tag) {
  griboI_getregistry(L, GRIBO_REG_MATE);
  lua_pushnumber(L, tag);
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    griboI_tm_pushaddress(L, p);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
}
