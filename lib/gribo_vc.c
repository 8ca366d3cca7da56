/*
** gribo_vc.c -- the variable cache of a state: the plain getter and setter
** that the accessor table of a bound global variable held the last time a
** handler looked, so that the next read or write calls them without the
** ".get"/".set" lookup and the test against the table of plain accessors.
**
** A setter is held apart by its form: one registered in place reads the
** value where the write event leaves it and runs as it stands; one in the
** older form has the value moved to position 1 first. Where an entry knows
** no plain getter or in-place setter it holds the handler's slow path, so
** a handler whose table the entry names calls what the entry holds.
**
** Entries are found by the accessor table's address. A table is kept alive
** by a values table for as long as an entry names it, so its address cannot
** come back as another table's. An entry is stored only after the test has
** found the accessor plain; assigning ".get" or ".set" through the table's
** settable event drops it. Raw writes (rawset, lua_rawset), and writes
** while the table carries another tag or the event another method, bypass
** the event and are not seen: the cached accessor keeps serving.
**
** The handlers reach the block of their state through the thread's memo of
** the state's blocks (gribo_tc).
*/
#include "gribo_int.h"

#define GRIBO_REG_VVALUES "gribo_variable_values"

/* Serves no access: every one takes the slow path. */
static void empty(struct griboI_vcentry *e) {
  e->get = griboI_tm_getglobalslow;
  e->set = griboI_tm_setglobalslow;
  e->movedset = NULL;
}

void griboI_vc_init(lua_State *L) {
  struct griboI_vcache *vc = (struct griboI_vcache *)lua_newuserdata(L, sizeof *vc);
  int i;
  for (i = 0; i < GRIBO_VC_SIZE; i++) {
    vc->entry[i].table = NULL;
    empty(&vc->entry[i]);
  }
  griboI_setregistry(L, GRIBO_REG_VCACHE);
  lua_newtable(L);
  griboI_setregistry(L, GRIBO_REG_VVALUES);
}

void griboI_vc_push(lua_State *L) { griboI_getregistry(L, GRIBO_REG_VCACHE); }

/* The entry of the table at t, emptied when it named another table; NULL
   when the value at t has no address. */
static struct griboI_vcentry *claim(lua_State *L, struct griboI_vcache *vc, int t) {
  const void *p = lua_topointer(L, t);
  struct griboI_vcentry *e = griboI_vc_entry(vc, p);
  if (p == NULL) return NULL;
  if (e->table != p) {
    griboI_getregistry(L, GRIBO_REG_VVALUES);
    lua_pushvalue(L, t);
    lua_rawseti(L, -2, (int)(e - vc->entry) + 1);
    lua_pop(L, 1);
    e->table = p;
    empty(e);
  }
  return e;
}

void griboI_vc_storeget(lua_State *L, struct griboI_vcache *vc, int t, lua_CFunction get) {
  struct griboI_vcentry *e = claim(L, vc, griboI_absindex(L, t));
  if (e != NULL) e->get = get;
}

void griboI_vc_storeset(lua_State *L, struct griboI_vcache *vc, int t, lua_CFunction set, int form) {
  struct griboI_vcentry *e = claim(L, vc, griboI_absindex(L, t));
  if (e == NULL) return;
  if (form == GRIBO_SET_INPLACE) e->set = set;
  else e->movedset = set;
}

void griboI_vc_drop(lua_State *L, int t) {
  struct griboI_vcache *vc = griboI_blocksof(L)->vc;
  struct griboI_vcentry *e;
  const void *p = lua_topointer(L, t);
  if (vc == NULL) return;
  e = griboI_vc_entry(vc, p);
  if (e->table == p) empty(e);
}
