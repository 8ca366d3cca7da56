/* The header the tool writes with -H compiles on its own (it declares
   lua_State through gribo.h) and may be included twice. */
#include "geometry_bind.h"
#include "geometry_bind.h"

int (*const example_open)(lua_State *) = gribo_geometry_open;
