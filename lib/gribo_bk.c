/*
** gribo_bk.c -- memory that the Lua state owns on behalf of generated code,
** so that it is released on every path, a Lua error included.
**
** Storage of a variable-size array argument: a block from malloc, held by a
** userdata whose tag frees the block when the collector frees the userdata.
** The userdata stays on the wrapper's stack, so the block lives until the
** wrapper has returned or its call has been unwound, and is released by a
** later collection (or when the state closes). A holder may instead carry
** its own release function: the storage of an array of C++ objects is
** released with delete[], so that their destructors run on every path.
**
** A string passed to a writable char* parameter is such a block too: the
** callee may write into it without touching the Lua string, which Lua
** shares between all equal strings.
**
** Copies of strings assigned to writable char* variables: C must not keep
** a pointer into a Lua string, which the collector may free. The copy is a
** userdata block, kept in a registry table under the address of the
** variable; assigning the variable again from Lua replaces the entry, and
** the previous copy is released by the next collection. A copy lives until
** then or until the state closes. What C code stores in the variable
** itself stays C's own.
*/
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "gribo_int.h"

#define GRIBO_TAG_BLOCK "gribo_tag_block"
#define GRIBO_REG_STRING "gribo_tbl_string"

static char memory_message[GRIBO_BUFSIZE];

/* The first field is the block, so that a holder reads as its slot. */
typedef struct holder {
  void *block;
  void (*release)(void *block);
} holder;

static int block_gc(lua_State *L) {
  holder *h = (holder *)lua_touserdata(L, 1);
  if (h != NULL && h->block != NULL) {
    h->release(h->block);
    h->block = NULL;
  }
  return 0;
}

/* The tag of block holders, made the first time it is needed. */
static int blocktag(lua_State *L) {
  int tag;
  griboI_getregistry(L, GRIBO_TAG_BLOCK);
  if (lua_isnumber(L, -1)) {
    tag = (int)lua_tonumber(L, -1);
    lua_pop(L, 1);
    return tag;
  }
  lua_pop(L, 1);
  tag = lua_newtag(L);
  lua_pushcfunction(L, block_gc);
  lua_settagmethod(L, tag, "gc");
  lua_pushnumber(L, tag);
  griboI_setregistry(L, GRIBO_TAG_BLOCK);
  return tag;
}

/* An empty holder on the stack whose block the collector releases with
   release. */
static holder *newholder(lua_State *L, void (*release)(void *block)) {
  holder *h;
  int tag = blocktag(L);
  h = (holder *)lua_newuserdata(L, sizeof(holder));
  h->block = NULL;
  h->release = release;
  lua_settag(L, tag);
  return h;
}

/* A block of count times size bytes (at least one), held on the stack;
   NULL when it cannot be had. */
static void *newblock(lua_State *L, size_t count, size_t size) {
  holder *h = newholder(L, free);
  if (count == 0) count = 1;
  if (size != 0 && count <= SIZE_MAX / size) h->block = malloc(count * size);
  return h->block;
}

void **gribo_newholder(lua_State *L, void (*release)(void *block)) { return &newholder(L, release)->block; }

void gribo_arraymemoryerror(lua_State *L, int dim) {
  snprintf(memory_message, sizeof memory_message, "not enough memory for an array argument of %d elements",
           dim);
  lua_error(L, memory_message);
}

void *gribo_newarray(lua_State *L, int dim, size_t size) {
  void *block = newblock(L, dim > 0 ? (size_t)dim : 0, size);
  if (block == NULL) gribo_arraymemoryerror(L, dim);
  return block;
}

char *gribo_stringarg(lua_State *L, const char *s) {
  size_t n;
  char *copy;
  if (s == NULL) return NULL;
  n = strlen(s);
  copy = (char *)newblock(L, n + 1, 1);
  if (copy == NULL) lua_error(L, "not enough memory for a string argument");
  memcpy(copy, s, n + 1);
  return copy;
}

/* nil (no string) stores a null pointer and drops the previous copy. */
char *gribo_stringcopy(lua_State *L, int narg, void *where) {
  const char *s = lua_tostring(L, narg);
  size_t n = lua_strlen(L, narg);
  char *copy = NULL;
  griboI_getregistry(L, GRIBO_REG_STRING);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    griboI_setregistry(L, GRIBO_REG_STRING);
  }
  lua_pushusertag(L, where, LUA_TUSERDATA);
  if (s == NULL) lua_pushnil(L);
  else {
    copy = (char *)lua_newuserdata(L, n + 1);
    memcpy(copy, s, n);
    copy[n] = '\0';
  }
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return copy;
}
