/*
** gribo_tm.c -- the library's generic tags and their tag methods: bound
** global variables, modules, and the import tables made by using (the
** handlers of classes and objects are in gribo_oo, ownership in gribo_ow).
** Handlers read the library's own fields raw, so that they never re-enter
** the events they serve. Generated accessors run as plain calls, any
** other accessor through a protected call.
*/
#include <string.h>

#include "gribo_int.h"

static void newtable(lua_State *L, const char *key) {
  lua_newtable(L);
  griboI_setregistry(L, key);
}

static void newtag(lua_State *L, const char *key) {
  lua_pushnumber(L, lua_newtag(L));
  griboI_setregistry(L, key);
}

int griboI_gettag(lua_State *L, const char *key) {
  int tag;
  griboI_getregistry(L, key);
  tag = (int)lua_tonumber(L, -1);
  lua_pop(L, 1);
  return tag;
}

static void settag(lua_State *L, int lo, const char *key) {
  int tag = griboI_gettag(L, key);
  lua_pushvalue(L, lo);
  lua_settag(L, tag);
  lua_pop(L, 1);
}

void griboI_tm_global(lua_State *L, int lo) { settag(L, lo, GRIBO_TAG_GLOBAL); }

void griboI_tm_module(lua_State *L, int lo) { settag(L, lo, GRIBO_TAG_MODULE); }

void griboI_tm_setclass(lua_State *L, int lo) { settag(L, lo, GRIBO_TAG_CLASS); }

/* Accessors registered as generated ones are in the table at direct and
   run as plain C calls in the handler's frame, where the event's arguments
   already sit where they expect them, when their object (if they take
   one) has an address and the stack has room; any other accessor gets a
   protected call. */
lua_CFunction griboI_directof(lua_State *L, int direct, int object, int *form) {
  lua_CFunction f = lua_tocfunction(L, -1);
  int found = 0;
  if (f != NULL && (form != NULL || lua_stackspace(L) >= LUA_MINSTACK)) {
    lua_pushvalue(L, -1);
    lua_rawget(L, direct);
    found = (int)lua_tonumber(L, -1);
    lua_pop(L, 1);
  }
  if (form != NULL) *form = found;
  if (found == 0 || lua_stackspace(L) < LUA_MINSTACK) return NULL;
  if (object != 0 && (object != 1 || lua_touserdata(L, 1) == NULL)) return NULL;
  return f;
}

/* The marks: the table of plain accessors, whose caller reports a
   refusal, or the variable cache block, under which the refusal is
   reported at once. */
int griboI_directmark(lua_State *L) {
  int mark;
  if (lua_istable(L, -1)) {
    griboI_getregistry(L, GRIBO_REG_DIRECT);
    mark = GRIBO_MARK_RETURN;
  } else if (lua_isuserdata(L, -1)) {
    griboI_vc_push(L);
    mark = GRIBO_MARK_REPORT;
  } else return GRIBO_MARK_NONE;
  if (!lua_equal(L, -1, -2)) mark = GRIBO_MARK_NONE;
  lua_pop(L, 1);
  return mark;
}

/* Raises the refusal of a setter (message) under the caller's protection. */
static int raiserefusal(lua_State *L) {
  gribo_error(L, lua_tostring(L, 1));
  return 0;
}

void griboI_rundirectset(lua_State *L, int direct, lua_CFunction set, int first, int value) {
  lua_pushvalue(L, direct); /* on top: the mark of a plain call */
  while (value > first)     /* the value moves to where the setter reads it */
  {
    lua_remove(L, first);
    value--;
  }
  griboI_runmarkedset(L, set);
}

void griboI_setrefused(lua_State *L) {
  lua_pushcfunction(L, raiserefusal);
  lua_insert(L, -2);
  lua_call(L, 1, 0);
}

void griboI_callget(lua_State *L, int direct, int object, int key) {
  lua_CFunction get = object == 0 || key == 2 ? griboI_directof(L, direct, object, NULL) : NULL;
  if (get != NULL) {
    griboI_rundirectget(L, get);
    return;
  }
  if (object != 0) {
    lua_pushvalue(L, object);
    lua_pushvalue(L, key);
  }
  if (lua_call(L, object != 0 ? 2 : 0, 1) != 0) lua_pushnil(L);
}

/* An in-place setter reads the event's arguments as they stand: called
   protected, it gets them again, the first two from positions 1 and 2. */
void griboI_callset(lua_State *L, int direct, int object, int value) {
  int form;
  lua_CFunction set = griboI_directof(L, direct, object, &form);
  if (set != NULL && form == GRIBO_SET_INPLACE) {
    lua_pushvalue(L, direct);
    griboI_runmarkedset(L, set);
  } else if (set != NULL) griboI_rundirectset(L, direct, set, object != 0 ? 2 : 1, value);
  else if (form == GRIBO_SET_INPLACE) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, value);
    lua_call(L, 3, 0);
  } else {
    if (object != 0) lua_pushvalue(L, object);
    lua_pushvalue(L, value);
    lua_call(L, object != 0 ? 2 : 1, 0);
  }
}

/* Bound global variables: (name, accessor table [, new value]). The
   handlers reach the variable cache through the thread's memo; the write
   handler is a closure over the cache block, which, on top, marks a plain
   call of a setter. A cached accessor runs at once; any other access reads
   ".get" or ".set" and caches the accessor when it may run as a plain
   call. */

/* Pushes the table of plain accessors; returns its position. */
static int pushdirect(lua_State *L) {
  griboI_getregistry(L, GRIBO_REG_DIRECT);
  return lua_gettop(L);
}

/* The cache entry of the accessor table at position 2, when the memo
   holds the state and the entry names the table; NULL otherwise. */
static inline const struct griboI_vcentry *cachedentry(lua_State *L) {
  const void *t = lua_topointer(L, 2);
  const struct griboI_vcentry *e;
  if (!griboI_memoholds(L)) return NULL;
  e = griboI_vc_entry(griboI_memo.vc, t);
  return e->table == t ? e : NULL;
}

GRIBO_NOINLINE int griboI_tm_getglobalslow(lua_State *L) {
  struct griboI_vcache *vc = griboI_vc_of(L);
  int direct = pushdirect(L);
  lua_CFunction get;
  griboI_rawfield(L, 2, ".get");
  get = griboI_directof(L, direct, 0, NULL);
  if (get != NULL) griboI_vc_storeget(L, vc, 2, get);
  griboI_callget(L, direct, 0, 0);
  return 1;
}

/* An entry's getter is the cached one or the slow path. */
static int global_getglobal(lua_State *L) {
  const struct griboI_vcentry *e = cachedentry(L);
  if (e == NULL) return griboI_tm_getglobalslow(L);
  return e->get(L); /* the engine takes the getter's first result, nil for none */
}

static GRIBO_NOINLINE int global_setslow(lua_State *L) {
  struct griboI_vcache *vc = griboI_vc_of(L);
  int direct = pushdirect(L);
  int form;
  lua_CFunction set;
  griboI_rawfield(L, 2, ".set");
  if (lua_isnil(L, -1)) lua_error(L, "value of const variable cannot be changed");
  set = griboI_directof(L, direct, 0, &form);
  if (set != NULL) griboI_vc_storeset(L, vc, 2, set, form);
  griboI_callset(L, direct, 0, 3);
  return 0;
}

/* A cached moved setter, or the slow path. */
GRIBO_NOINLINE int griboI_tm_setglobalslow(lua_State *L) {
  const struct griboI_vcentry *e = cachedentry(L);
  if (e == NULL || e->movedset == NULL) return global_setslow(L);
  lua_remove(L, 1); /* the value moves to where the setter reads it */
  lua_remove(L, 1);
  griboI_runmarkedset(L, e->movedset);
  return 0;
}

/* An entry's in-place setter is the cached one or the slow path. */
static int global_setglobal(lua_State *L) {
  const struct griboI_vcentry *e = cachedentry(L);
  if (e == NULL) return griboI_tm_setglobalslow(L);
  return e->set(L); /* under this handler's mark gribo_seterror reports and gives 0 */
}

/* (accessor table, key, value): every assignment to an accessor table. */
static int global_settable(lua_State *L) {
  lua_settop(L, 3);
  if (lua_type(L, 2) == LUA_TSTRING &&
      (strcmp(lua_tostring(L, 2), ".get") == 0 || strcmp(lua_tostring(L, 2), ".set") == 0))
    griboI_vc_drop(L, 1);
  lua_rawset(L, 1);
  return 0;
}

/* Modules: (module, key [, value]). The handlers are closures over the
   field names ".get" and ".set" and the table of plain accessors (upvalues,
   which follow the event's arguments). */
#define UP_GET(L) (lua_gettop(L) - 2)
#define UP_SET(L) (lua_gettop(L) - 1)
#define UP_DIRECT(L) lua_gettop(L)

static void upfield(lua_State *L, int t, int up) {
  lua_pushvalue(L, up);
  lua_rawget(L, t);
}

static int module_index(lua_State *L) {
  int direct = UP_DIRECT(L);
  upfield(L, 1, UP_GET(L));
  if (!lua_istable(L, -1)) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) return 1;
  griboI_callget(L, direct, 0, 0);
  return 1;
}

static int module_settable(lua_State *L) {
  int direct = UP_DIRECT(L);
  upfield(L, 1, UP_SET(L));
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
      griboI_callset(L, direct, 0, 3);
      return 0;
    }
  }
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, 1);
  return 0;
}

/* Import tables: (name, import table [, new value]) */

static int indirect_getglobal(lua_State *L) {
  griboI_rawfield(L, 2, ".module");
  lua_pushvalue(L, 1);
  lua_gettable(L, -2);
  return 1;
}

static int indirect_setglobal(lua_State *L) {
  griboI_rawfield(L, 2, ".module");
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 3);
  lua_settable(L, -3);
  return 0;
}

static void setmethod(lua_State *L, const char *tagkey, const char *event, lua_CFunction f) {
  lua_pushcfunction(L, f);
  lua_settagmethod(L, griboI_gettag(L, tagkey), event);
}

static void setaccessmethod(lua_State *L, const char *tagkey, const char *event, lua_CFunction f) {
  lua_pushstring(L, ".get");
  lua_pushstring(L, ".set");
  griboI_getregistry(L, GRIBO_REG_DIRECT);
  lua_pushcclosure(L, f, 3);
  lua_settagmethod(L, griboI_gettag(L, tagkey), event);
}

static void setmethods(lua_State *L) {
  setmethod(L, GRIBO_TAG_GLOBAL, "getglobal", global_getglobal);
  griboI_vc_push(L); /* the mark of a plain call of a setter */
  lua_pushcclosure(L, global_setglobal, 1);
  lua_settagmethod(L, griboI_gettag(L, GRIBO_TAG_GLOBAL), "setglobal");
  setmethod(L, GRIBO_TAG_GLOBAL, "settable", global_settable);
  setaccessmethod(L, GRIBO_TAG_MODULE, "index", module_index);
  setaccessmethod(L, GRIBO_TAG_MODULE, "settable", module_settable);
  setmethod(L, GRIBO_TAG_INDIRECT, "getglobal", indirect_getglobal);
  setmethod(L, GRIBO_TAG_INDIRECT, "setglobal", indirect_setglobal);
  griboI_tm_setobjectmethods(L);
}

void griboI_tm_init(lua_State *L) {
  newtable(L, GRIBO_REG_CLASS);
  newtable(L, GRIBO_REG_CLONE);
  newtable(L, GRIBO_REG_MATE);
  newtable(L, GRIBO_REG_RELEASE);
  newtable(L, GRIBO_REG_CLASSREL);
  newtable(L, GRIBO_REG_VIEW);
  newtable(L, GRIBO_REG_KEEP);
  newtable(L, GRIBO_REG_KEPT);
  newtable(L, GRIBO_REG_DIRECT);
  newtag(L, GRIBO_TAG_GLOBAL);
  newtag(L, GRIBO_TAG_MODULE);
  newtag(L, GRIBO_TAG_CLASS);
  newtag(L, GRIBO_TAG_INSTANCE);
  newtag(L, GRIBO_TAG_LINSTANCE);
  newtag(L, GRIBO_TAG_INDIRECT);
  newtag(L, GRIBO_TAG_DELETED);
  griboI_mc_init(L);
  griboI_vc_init(L);
  griboI_tt_register(L, griboI_gettag(L, GRIBO_TAG_GLOBAL), "generic variable");
  griboI_tt_register(L, griboI_gettag(L, GRIBO_TAG_MODULE), "generic module");
  griboI_tt_register(L, griboI_gettag(L, GRIBO_TAG_CLASS), "generic class");
  griboI_tt_register(L, griboI_gettag(L, GRIBO_TAG_INDIRECT), "generic indirect");
  griboI_tt_register(L, griboI_gettag(L, GRIBO_TAG_INSTANCE), "generic instance");
  griboI_tt_register(L, griboI_gettag(L, GRIBO_TAG_LINSTANCE), "generic lua instance");
  griboI_tt_sethierarchy(L, griboI_gettag(L, GRIBO_TAG_MODULE), LUA_TTABLE);
  griboI_tt_sethierarchy(L, griboI_gettag(L, GRIBO_TAG_CLASS), LUA_TTABLE);
  setmethods(L);
  griboI_tm_initdeleted(L);
}

/* using: every key of the imported table that does not begin with '.',
   and every name of its ".get" table, becomes a global holding the import
   table, stored raw so that no handler of the old value runs. */

static int map(lua_State *L) {
  int imp = lua_gettop(L); /* the upvalue follows the arguments */
  if (lua_type(L, 1) == LUA_TSTRING && lua_tostring(L, 1)[0] == '.') return 0;
  lua_getglobals(L);
  lua_pushvalue(L, 1);
  lua_pushvalue(L, imp);
  lua_rawset(L, -3);
  return 0;
}

static void foreach_map(lua_State *L, int imp) {
  lua_getglobal(L, "foreach");
  lua_insert(L, -2);
  lua_pushvalue(L, imp);
  lua_pushcclosure(L, map, 1);
  lua_call(L, 2, 0);
}

void griboI_tm_using(lua_State *L, int lo) {
  int imp;
  lo = griboI_absindex(L, lo);
  lua_newtable(L);
  imp = lua_gettop(L);
  settag(L, imp, GRIBO_TAG_INDIRECT);
  lua_pushstring(L, ".module");
  lua_pushvalue(L, lo);
  lua_rawset(L, imp);
  lua_pushvalue(L, lo);
  foreach_map(L, imp);
  lua_pushvalue(L, lo);
  lua_pushstring(L, ".get");
  lua_gettable(L, -2);
  lua_remove(L, -2);
  foreach_map(L, imp);
  lua_pop(L, 1);
}
