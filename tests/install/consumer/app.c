/* The host: runs the script given on the command line with the binding opened. */
#include <stdio.h>

#include "counter_bind.h"
#include "lualib.h"

int main (int argc, char** argv)
{
  lua_State* L = lua_open(0);
  int status;
  lua_baselibopen(L);
  lua_strlibopen(L);
  gribo_counter_open(L);
  status = argc == 2 ? lua_dofile(L, argv[1]) : 2;
  lua_close(L);
  return status;
}
