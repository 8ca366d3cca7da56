/*
** geometry_app.cpp -- a host application: opens a Lua state with the standard
** libraries and the geometry binding, and runs the script it is given.
*/
#include <stdio.h>

#include "geometry_bind.h"
#include "lualib.h"

int main(int argc, char **argv) {
  lua_State *L;
  int status;
  if (argc != 2) {
    fprintf(stderr, "usage: %s script.lua\n", argv[0]);
    return 2;
  }
  L = lua_open(0);
  lua_baselibopen(L);
  lua_strlibopen(L);
  lua_mathlibopen(L);
  gribo_geometry_open(L);
  status = lua_dofile(L, argv[1]);
  lua_close(L);
  return status == 0 ? 0 : 1;
}
