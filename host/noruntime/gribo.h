/* Stands in for the runtime library's header while that library is absent. */
#include "lua.h"
