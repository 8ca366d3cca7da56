/* The host: runs the script given on the command line with the binding
   opened; with COUNTER_CXX, the binding compiled as C++ (its header declares
   its open function with C linkage). */
#include <stdio.h>

#ifdef COUNTER_CXX
#include "counter_cxx_bind.h"
#define gribo_counter_open gribo_counter_cxx_open
#else
#include "counter_bind.h"
#endif
#include "lualib.h"

int main(int argc, char **argv) {
  lua_State *L = lua_open(0);
  int status;
  lua_baselibopen(L);
  lua_strlibopen(L);
  gribo_counter_open(L);
  status = argc == 2 ? lua_dofile(L, argv[1]) : 2;
  lua_close(L);
  return status;
}
