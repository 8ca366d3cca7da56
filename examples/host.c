/*
** host.c -- the host of a worked example: a Lua state with the standard
** libraries and the example's binding (declared by the header
** EXAMPLE_HEADER, its open function is EXAMPLE_OPEN), running the script
** named on the command line. Exits with 1 when the script stops with an
** error.
*/
#include <stdio.h>

#include EXAMPLE_HEADER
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
  lua_iolibopen(L);
  EXAMPLE_OPEN(L);
  status = lua_dofile(L, argv[1]);
  lua_close(L);
  return status == 0 ? 0 : 1;
}
