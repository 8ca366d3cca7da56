/*
** The script module gribo in the boot stage: the runtime library of this
** stage lacks the module's binding (gribo_bd is one of the units the stage
** writes, from lib/gribo.pkg), so opening the library registers no module.
** The generator scripts do not need it.
*/

#include "gribo.h"

int gribo_gribo_open(lua_State *gribo_S) { return gribo_open(gribo_S); }
