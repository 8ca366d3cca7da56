/*
 * lauxlib.cpp -- argument checks, error formatting and string buffers.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "lauxlib.h"
#include "luadebug.h"
#include "luaext.h"

LUALIB_API int luaL_findstring(const char *name, const char *const list[]) {
  for (int i = 0; list[i]; i++)
    if (strcmp(list[i], name) == 0) return i;
  return -1;
}

LUALIB_API void luaL_verror(lua_State *L, const char *fmt, ...) {
  char msg[500];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(msg, sizeof(msg), fmt, ap); /* too long a message is truncated */
  va_end(ap);
  lua_error(L, msg);
}

LUALIB_API void luaL_argerror(lua_State *L, int narg, const char *extramsg) {
  lua_Debug ar;
  const char *name = NULL;
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar)) name = ar.name;
  luaL_verror(L, "bad argument #%d to `%.50s' (%.100s)", narg, name ? name : "?", extramsg);
}

static void type_error(lua_State *L, int narg, int t) {
  char msg[64];
  snprintf(msg, sizeof(msg), "%.8s expected, got %.8s", lua_typename(L, t),
           lua_typename(L, lua_type(L, narg)));
  luaL_argerror(L, narg, msg);
}

LUALIB_API void luaL_checkstack(lua_State *L, int space, const char *msg) {
  if (space > lua_stackspace(L)) luaL_verror(L, "stack overflow (%.30s)", msg);
}

LUALIB_API void luaL_checktype(lua_State *L, int narg, int t) {
  if (lua_type(L, narg) != t) type_error(L, narg, t);
}

LUALIB_API void luaL_checkany(lua_State *L, int narg) {
  if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

/* Each check reads its argument once; an absent one reads as a wrong type
   unless the check is optional. */
LUALIB_API const char *luaL_check_lstr(lua_State *L, int narg, size_t *len) {
  const char *s = lua_tolstr(L, narg, len);
  if (!s) type_error(L, narg, LUA_TSTRING);
  return s;
}

LUALIB_API const char *luaL_opt_lstr(lua_State *L, int narg, const char *def, size_t *len) {
  const char *s = lua_tolstr(L, narg, len);
  if (s) return s;
  if (lua_type(L, narg) != LUA_TNONE) type_error(L, narg, LUA_TSTRING);
  if (len) *len = def ? strlen(def) : 0;
  return def;
}

LUALIB_API double luaL_check_number(lua_State *L, int narg) {
  double d;
  if (lua_tonumberat(L, narg, &d) != 1) type_error(L, narg, LUA_TNUMBER);
  return d;
}

LUALIB_API double luaL_opt_number(lua_State *L, int narg, double def) {
  double d;
  int got = lua_tonumberat(L, narg, &d);
  if (got == 1) return d;
  if (got != LUA_TNONE) type_error(L, narg, LUA_TNUMBER);
  return def;
}

LUALIB_API void luaL_openlib(lua_State *L, const struct luaL_reg *l, int n) {
  for (int i = 0; i < n; i++) lua_register(L, l[i].name, l[i].func);
}

/*
 * String buffers. When the array fills up, its bytes move to one block on
 * the stack (a userdata: its used length, its capacity, the bytes), which
 * doubles as it grows, so each byte is copied a bounded number of times and
 * the buffer holds one stack slot (B->level is 1 with a block, else 0).
 * A buffer told the size of its result takes a block of that size at once.
 * The result is interned once, at the end.
 */

struct BufferBlock {
  size_t used, size;
  /* size bytes follow */
};

static char *block_bytes(BufferBlock *k) { return (char *)(k + 1); }

/* The block at stack index idx with room for n more bytes. A new block
   takes the old one's place. */
static BufferBlock *block_reserve(lua_State *L, int idx, size_t n) {
  BufferBlock *k = (BufferBlock *)lua_touserdata(L, idx);
  if (n <= k->size - k->used) return k;
  size_t size = k->size;
  while (size - k->used < n) {
    if (size > ((size_t)-1 - sizeof(BufferBlock)) / 2) lua_error(L, "not enough memory");
    size *= 2;
  }
  BufferBlock *grown = (BufferBlock *)lua_newuserdata(L, sizeof(BufferBlock) + size);
  grown->used = k->used;
  grown->size = size;
  memcpy(block_bytes(grown), block_bytes(k), k->used);
  int at = idx < 0 ? lua_gettop(L) + idx : idx; /* idx as counted before the push */
  lua_insert(L, at);
  lua_remove(L, at + 1);
  return grown;
}

/* Pushes a new block of size bytes (B->level becomes 1). */
static void block_new(luaL_Buffer *B, size_t size) {
  if (size > (size_t)-1 - sizeof(BufferBlock)) lua_error(B->L, "not enough memory");
  BufferBlock *k = (BufferBlock *)lua_newuserdata(B->L, sizeof(BufferBlock) + size);
  k->used = 0;
  k->size = size;
  B->level = 1;
}

/* Appends s[0..l) to the block, made at stack index idx if there is none
   (idx is -1: the top, or -2: below the value at the top). */
static void block_add(luaL_Buffer *B, int idx, const char *s, size_t l) {
  lua_State *L = B->L;
  if (B->level == 0) {
    size_t size = 2 * LUAL_BUFFERSIZE;
    while (size < l) size *= 2;
    block_new(B, size);
    if (idx == -2) lua_insert(L, -2);
  }
  BufferBlock *k = block_reserve(L, idx, l);
  memcpy(block_bytes(k) + k->used, s, l);
  k->used += l;
}

/* Moves the array's bytes to the block. */
static void buffer_flush(luaL_Buffer *B, int idx) {
  size_t l = (size_t)(B->p - B->buffer);
  if (l == 0) return;
  block_add(B, idx, B->buffer, l);
  B->p = B->buffer;
}

LUALIB_API void luaL_buffinit(lua_State *L, luaL_Buffer *B) {
  B->L = L;
  B->p = B->buffer;
  B->level = 0;
}

LUALIB_API void luaL_buffinitsize(lua_State *L, luaL_Buffer *B, size_t size) {
  luaL_buffinit(L, B);
  if (size > LUAL_BUFFERSIZE) block_new(B, size);
}

LUALIB_API char *luaL_prepbuffer(luaL_Buffer *B) {
  buffer_flush(B, -1);
  return B->buffer;
}

LUALIB_API void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l) {
  size_t room = (size_t)(&B->buffer[LUAL_BUFFERSIZE] - B->p);
  if (l <= room) {
    memcpy(B->p, s, l);
    B->p += l;
    return;
  }
  buffer_flush(B, -1);
  if (l < LUAL_BUFFERSIZE) {
    memcpy(B->p, s, l);
    B->p += l;
  } else {
    block_add(B, -1, s, l);
  }
}

LUALIB_API void luaL_addstring(luaL_Buffer *B, const char *s) { luaL_addlstring(B, s, strlen(s)); }

LUALIB_API void luaL_addvalue(luaL_Buffer *B) {
  lua_State *L = B->L;
  size_t l = 0;
  const char *s = lua_tolstr(L, -1, &l); /* a number becomes its string in place */
  if (l <= (size_t)(&B->buffer[LUAL_BUFFERSIZE] - B->p)) {
    if (s) memcpy(B->p, s, l);
    B->p += l;
  } else {
    buffer_flush(B, -2);
    block_add(B, -2, s, l);
  }
  lua_pop(L, 1);
}

LUALIB_API void luaL_pushresult(luaL_Buffer *B) {
  lua_State *L = B->L;
  size_t l = (size_t)(B->p - B->buffer);
  if (B->level == 0) {
    lua_pushlstring(L, B->buffer, l);
  } else {
    buffer_flush(B, -1);
    BufferBlock *k = (BufferBlock *)lua_touserdata(L, -1);
    lua_pushlstring(L, block_bytes(k), k->used);
    lua_remove(L, -2);
  }
  B->p = B->buffer;
  B->level = 1;
}
