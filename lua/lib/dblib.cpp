/*
 * dblib.cpp -- debug library: getinfo, locals and hooks.
 */
#include <string.h>

#include "lauxlib.h"
#include "luadebug.h"
#include "lualib.h"
#include "libutil.h"

/* Registry keys of the Lua hook functions. */
#define DB_CALLHOOK "lua40lib.callhook"
#define DB_LINEHOOK "lua40lib.linehook"
#define DB_MAXOPTIONS 10

// Takes the value from the top of the stack and slips the key under it, the order lua_rawset
// wants. tableindex must be absolute, since the key is pushed before it is used.
static void db_setfield(lua_State *L, const char *key, int tableindex) {
  lua_pushstring(L, key);
  lua_insert(L, -2);
  lua_rawset(L, tableindex);
}

static void db_setstring(lua_State *L, const char *key, const char *value, int t) {
  lua_pushstring(L, value);
  db_setfield(L, key, t);
}

static void db_setnumber(lua_State *L, const char *key, double value, int t) {
  lua_pushnumber(L, value);
  db_setfield(L, key, t);
}

static int db_getinfo(lua_State *L) {
  lua_Debug ar;
  const char *options = luaL_opt_string(L, 2, "flnSu");
  // Room for ten options, the leading '>' used for a function, and the terminator, which is
  // written by hand because strncpy adds none when it cuts a long string.
  char what[DB_MAXOPTIONS + 2];
  if (lua_isnumber(L, 1)) {
    if (!lua_getstack(L, libU_toint(lua_tonumber(L, 1)), &ar)) {
      lua_pushnil(L);
      return 1;
    }
    strncpy(what, options, DB_MAXOPTIONS + 1);
    what[DB_MAXOPTIONS + 1] = '\0';
  } else if (lua_isfunction(L, 1)) {
    // The '>' tells lua_getinfo to take the function from the top of the stack rather than an
    // activation record already filled in by lua_getstack.
    what[0] = '>';
    strncpy(what + 1, options, DB_MAXOPTIONS);
    what[DB_MAXOPTIONS + 1] = '\0';
    lua_pushvalue(L, 1);
  } else {
    luaL_argerror(L, 1, "function or level expected");
  }
  if (!lua_getinfo(L, what, &ar)) {
    lua_settop(L, 2);
    luaL_argerror(L, 2, "invalid option");
  }
  // The index has to be noted before the result table goes on top of the function; 0 means that it
  // was not asked for.
  int func = strchr(what, 'f') ? lua_gettop(L) : 0; /* getinfo pushed it */
  lua_newtable(L);
  int t = lua_gettop(L);
  for (const char *o = options; *o; o++) {
    switch (*o) {
      case 'S':
        if (ar.source) {
          db_setstring(L, "source", ar.source, t);
          db_setstring(L, "short_src", ar.short_src, t);
        }
        db_setnumber(L, "linedefined", ar.linedefined, t);
        db_setstring(L, "what", ar.what, t);
        break;
      case 'l': db_setnumber(L, "currentline", ar.currentline, t); break;
      case 'u': db_setnumber(L, "nups", ar.nups, t); break;
      case 'n':
        if (ar.name) db_setstring(L, "name", ar.name, t);
        db_setstring(L, "namewhat", ar.namewhat, t);
        break;
      case 'f':
        if (func) {
          lua_pushvalue(L, func);
          db_setfield(L, "func", t);
        }
        break;
    }
  }
  return 1;
}

static void db_checklevel(lua_State *L, lua_Debug *ar) {
  if (!lua_getstack(L, libU_checkint(L, 1), ar)) luaL_argerror(L, 1, "level out of range");
}

static int db_getlocal(lua_State *L) {
  lua_Debug ar;
  db_checklevel(L, &ar);
  const char *name = lua_getlocal(L, &ar, libU_checkint(L, 2));
  if (!name) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushstring(L, name);
  // lua_getlocal has already pushed the value, so the name is moved below it to be returned first.
  lua_insert(L, -2);
  return 2;
}

static int db_setlocal(lua_State *L) {
  lua_Debug ar;
  db_checklevel(L, &ar);
  int n = libU_checkint(L, 2);
  luaL_checkany(L, 3);
  // The new value must be on top for lua_setlocal. That call returns the variable's name, or NULL
  // when there is no such local, which becomes nil.
  lua_settop(L, 3);
  lua_pushstring(L, lua_setlocal(L, &ar, n));
  return 1;
}

/* Pushes the Lua hook stored under key; returns whether it is a function. */
static int db_pushhook(lua_State *L, const char *key) {
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  // On failure the value is popped, so the stack is as it was and the C hooks can simply return.
  if (lua_isfunction(L, -1)) return 1;
  lua_pop(L, 1);
  return 0;
}

static void db_callhook(lua_State *L, lua_Debug *ar) {
  if (!db_pushhook(L, DB_CALLHOOK)) return;
  lua_pushstring(L, ar->event);
  lua_rawcall(L, 1, 0);
}

static void db_linehook(lua_State *L, lua_Debug *ar) {
  if (!db_pushhook(L, DB_LINEHOOK)) return;
  lua_pushnumber(L, ar->currentline);
  lua_rawcall(L, 1, 0);
}

/* Stores argument 1 as the hook under key and returns the previous one. */
static int db_sethook(lua_State *L, const char *key, lua_Hook hook,
                      lua_Hook (*install)(lua_State *, lua_Hook)) {
  // A missing argument becomes nil, which switches the hook off. It also fixes the layout: the
  // registry lands at index 2, and the old hook at 3 is on top again after lua_rawset, ready to be
  // returned.
  lua_settop(L, 1);
  int on = !lua_isnil(L, 1);
  luaL_arg_check(L, !on || lua_isfunction(L, 1), 1, "function expected");
  lua_getregistry(L);
  lua_pushstring(L, key);
  lua_rawget(L, -2); /* index 3: the old hook */
  lua_pushstring(L, key);
  lua_pushvalue(L, 1);
  lua_rawset(L, 2);
  // Installed after the registry holds the new function, because the C hook looks it up there each
  // time it runs. NULL stops the engine from calling it.
  install(L, on ? hook : NULL);
  return 1;
}

static int db_setcallhook(lua_State *L) { return db_sethook(L, DB_CALLHOOK, db_callhook, lua_setcallhook); }

static int db_setlinehook(lua_State *L) { return db_sethook(L, DB_LINEHOOK, db_linehook, lua_setlinehook); }

static const struct luaL_reg db_funcs[] = {
    {"getinfo", db_getinfo},         {"getlocal", db_getlocal},       {"setlocal", db_setlocal},
    {"setcallhook", db_setcallhook}, {"setlinehook", db_setlinehook},
};

LUALIB_API void lua_dblibopen(lua_State *L) { luaL_openl(L, db_funcs); }
