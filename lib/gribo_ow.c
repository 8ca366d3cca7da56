/*
** gribo_ow.c -- objects owned by Lua.
**
** The clone table maps an owned address (as a number: userdata without a
** gc event are freed first when the state closes, so they cannot serve as
** keys of what closing still reads) to the tag of its owning userdata; when the collector frees that userdata the object
** is deleted: with its release record when it has one (C++ copies made by
** gribo_newcopy: delete with the destructor), else through the nearest
** "delete" of its class, given a userdata with the non-const tag, else with
** free (byte copies made by gribo_copy).
**
** An object that is deleted, by the collector or by a script's delete, is
** forgotten: its clone entry, release record and mates go, and the live
** userdata of its address with the tags of its class chain (the object,
** its const and base views) are re-tagged with the deleted-object tag,
** whose events raise an error. A later use of them is a clear Lua error,
** never an access through a dangling pointer, and other paths pay nothing.
*/
#include <stdint.h>
#include <string.h>

#include "gribo_int.h"

/* Pushes the entry of address p in the registry table key, with the table
   below it. */
static void pushentry (lua_State* L, const char* key, void* p)
{
  griboI_getregistry(L, key);
  griboI_tm_pushaddress(L, p);
  lua_rawget(L, -2);
}

/* Sets the entry of address p in the registry table key to the value on
   top, which is popped. */
static void setentry (lua_State* L, const char* key, void* p)
{
  griboI_getregistry(L, key);
  griboI_tm_pushaddress(L, p);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

static void dropentry (lua_State* L, const char* key, void* p)
{
  lua_pushnil(L);
  setentry(L, key, p);
}

void* gribo_copy (lua_State* L, void* value, size_t size)
{
  void* copy = malloc(size);
  if (copy == NULL)
    gribo_error(L, "insuficient memory");
  memcpy(copy, value, size);
  return copy;
}

void* gribo_doclone (lua_State* L, void* value, int tag)
{
  lua_pushnumber(L, tag);
  setentry(L, GRIBO_REG_CLONE, value);
  return value;
}

/* Release records: address of the block -> address of its static
   gribo_release record. */
void gribo_setrelease (lua_State* L, void* block, const gribo_release* how)
{
  griboI_tm_pushaddress(L, (void*) how);
  setentry(L, GRIBO_REG_RELEASE, block);
}

void griboI_tm_takeownership (lua_State* L, void* value, int tag)
{
  lua_setgcthreshold(L, 0);
  gribo_doclone(L, value, tag);
}

/* Marks the userdata of p with tag as deleted and drops its mate. */
static void markdeleted (lua_State* L, void* p, int tag, int deleted)
{
  if (tag == 0 || tag == deleted)
    return;
  lua_pushusertag(L, p, tag);
  lua_settag(L, deleted);
  lua_pop(L, 1);
  griboI_tm_dropmate(L, p, tag);
}

/* Marks every view of p along the class chain from tag. */
static void markchain (lua_State* L, void* p, int tag, int deleted)
{
  for (; tag != 0; tag = griboI_tt_basetag(L, tag))
    markdeleted(L, p, tag, deleted);
}

void griboI_tm_forget (lua_State* L, void* p, int tag)
{
  int deleted = griboI_gettag(L, GRIBO_TAG_DELETED);
  dropentry(L, GRIBO_REG_CLONE, p);
  dropentry(L, GRIBO_REG_RELEASE, p);
  markchain(L, p, tag, deleted);
  markchain(L, p, griboI_tt_variant(L, tag), deleted);
}

/* The release record of p, or NULL. */
static const gribo_release* releaseof (lua_State* L, void* p)
{
  const gribo_release* how;
  pushentry(L, GRIBO_REG_RELEASE, p);
  how = lua_isnumber(L, -1) ? (const gribo_release*) (uintptr_t) lua_tonumber(L, -1) : NULL;
  lua_pop(L, 2);
  return how;
}

/* Calls the nearest "delete" of the class of tag on p; 0 when the class
   has no C function of that name. */
static int calldelete (lua_State* L, void* p, int tag)
{
  int top = lua_gettop(L), plain;
  griboI_getregistry(L, GRIBO_REG_CLASS);
  lua_pushnumber(L, tag);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1))
  {
    lua_settop(L, top);
    return 0;
  }
  lua_pushstring(L, "delete");
  lua_gettable(L, -2);
  if (!lua_iscfunction(L, -1))
  {
    lua_settop(L, top);
    return 0;
  }
  plain = griboI_tt_isconst(L, tag) ? griboI_tt_variant(L, tag) : tag;
  lua_pushusertag(L, p, plain);
  lua_call(L, 1, 0);
  lua_settop(L, top);
  return 1;
}

void griboI_tm_undoclone (lua_State* L, int tag, void* value)
{
  const gribo_release* how;
  int owner;
  pushentry(L, GRIBO_REG_CLONE, value);
  owner = lua_isnumber(L, -1) ? (int) lua_tonumber(L, -1) : 0;
  lua_pop(L, 2);
  if (owner == 0 || owner != tag)
    return;
  dropentry(L, GRIBO_REG_CLONE, value);
  how = releaseof(L, value);
  if (how != NULL)
    how->release(value);
  else if (!calldelete(L, value, tag))
    free(value);
  griboI_tm_forget(L, value, tag);
}

int griboI_tm_gcevent (lua_State* L)
{
  griboI_tm_undoclone(L, lua_tag(L, 1), lua_touserdata(L, 1));
  return 0;
}

/* Script deletion: the class's "delete" wrapper, then the object is
   forgotten. (arguments..., upvalue: the generated wrapper) */
static int delete_object (lua_State* L)
{
  lua_CFunction destructor = lua_tocfunction(L, -1);
  void* p = NULL;
  int tag = 0, n;
  lua_pop(L, 1);
  if (lua_isuserdata(L, 1))
  {
    p = lua_touserdata(L, 1);
    tag = lua_tag(L, 1);
  }
  n = destructor(L);
  if (p != NULL)
    griboI_tm_forget(L, p, tag);
  return n;
}

void griboI_tm_pushdelete (lua_State* L, lua_CFunction destructor)
{
  lua_pushcfunction(L, destructor);
  lua_pushcclosure(L, delete_object, 1);
}

/* Events of deleted objects */

static int deleted_use (lua_State* L)
{
  lua_error(L, "use of a deleted object");
  return 0;
}

void griboI_tm_initdeleted (lua_State* L)
{
  int deleted = griboI_gettag(L, GRIBO_TAG_DELETED);
  griboI_tt_register(L, deleted, "deleted object");
  lua_pushcfunction(L, deleted_use);
  lua_settagmethod(L, deleted, "gettable");
  lua_pushcfunction(L, deleted_use);
  lua_settagmethod(L, deleted, "settable");
}

/* User types that are not bound classes: their copies are released too. */
void griboI_tm_usertype (lua_State* L, int tag)
{
  lua_gettagmethod(L, griboI_gettag(L, GRIBO_TAG_INSTANCE), "gc");
  lua_settagmethod(L, tag, "gc");
}
