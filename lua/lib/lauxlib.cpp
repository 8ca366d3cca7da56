/*
 * lauxlib.cpp -- argument checks, error formatting and string buffers.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "lauxlib.h"
#include "luadebug.h"
#include "luaext.h"

/* Room a buffer may take on the stack before it folds all its pieces. */
#define BUFFER_MAXLEVEL (LUA_MINSTACK / 2)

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
 * String buffers. Full arrays are moved onto the stack as pieces; the pieces
 * are kept in decreasing size from the bottom up (a binary counter), so each
 * byte is copied O(log n) times and few stack slots are used.
 */

static int buffer_flush(luaL_Buffer *B) {
  size_t l = (size_t)(B->p - B->buffer);
  if (l == 0) return 0;
  lua_pushlstring(B->L, B->buffer, l);
  B->p = B->buffer;
  B->level++;
  return 1;
}

static void buffer_fold(luaL_Buffer *B) {
  lua_State *L = B->L;
  while (B->level >= 2 && lua_strlen(L, -2) <= lua_strlen(L, -1)) {
    lua_concat(L, 2);
    B->level--;
  }
  if (B->level > BUFFER_MAXLEVEL) {
    lua_concat(L, B->level);
    B->level = 1;
  }
}

LUALIB_API void luaL_buffinit(lua_State *L, luaL_Buffer *B) {
  B->L = L;
  B->p = B->buffer;
  B->level = 0;
}

LUALIB_API char *luaL_prepbuffer(luaL_Buffer *B) {
  if (buffer_flush(B)) buffer_fold(B);
  return B->buffer;
}

LUALIB_API void luaL_addlstring(luaL_Buffer *B, const char *s, size_t l) {
  size_t room = (size_t)(&B->buffer[LUAL_BUFFERSIZE] - B->p);
  if (l <= room) {
    memcpy(B->p, s, l);
    B->p += l;
    return;
  }
  if (l < LUAL_BUFFERSIZE) { /* fill the array, then start a new one */
    memcpy(B->p, s, room);
    B->p += room;
    luaL_prepbuffer(B);
    memcpy(B->p, s + room, l - room);
    B->p += l - room;
    return;
  }
  buffer_flush(B); /* a large piece goes to the stack as it is */
  lua_pushlstring(B->L, s, l);
  B->level++;
  buffer_fold(B);
}

LUALIB_API void luaL_addstring(luaL_Buffer *B, const char *s) { luaL_addlstring(B, s, strlen(s)); }

LUALIB_API void luaL_addvalue(luaL_Buffer *B) {
  lua_State *L = B->L;
  size_t l = 0;
  const char *s = lua_tolstr(L, -1, &l); /* a number becomes its string in place */
  if (l <= (size_t)(&B->buffer[LUAL_BUFFERSIZE] - B->p)) {
    if (s) memcpy(B->p, s, l);
    B->p += l;
    lua_pop(L, 1);
    return;
  }
  if (buffer_flush(B)) lua_insert(L, -2); /* the array's piece goes below the value */
  B->level++;
  buffer_fold(B);
}

LUALIB_API void luaL_pushresult(luaL_Buffer *B) {
  buffer_flush(B);
  if (B->level == 0) lua_pushlstring(B->L, "", 0);
  else if (B->level > 1) lua_concat(B->L, B->level);
  B->level = 1;
}
