// Runs a Lua file on the engine core; exits 1 if the chunk fails. Its
// globals: print, and rawequal for the C-call loop.
#include <cstdio>

extern "C" {
#include "lua.h"
}

static int print(lua_State *L) {
  for (int i = 1; i <= lua_gettop(L); i++) {
    const char *s = lua_tostring(L, i);
    fputs(s ? s : lua_typename(L, lua_type(L, i)), stdout);
    fputs(i < lua_gettop(L) ? "\t" : "\n", stdout);
  }
  return 0;
}

// The C function of the C-call loop: as cheap as lua5.1's rawequal.
static int rawequal(lua_State *L) {
  if (lua_equal(L, 1, 2)) lua_pushnumber(L, 1);
  else lua_pushnil(L);
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s file.lua\n", argv[0]);
    return 2;
  }
  lua_State *L = lua_open(0);
  lua_register(L, "print", print);
  lua_register(L, "rawequal", rawequal);
  int status = lua_dofile(L, argv[1]);
  lua_close(L);
  return status == 0 ? 0 : 1;
}
