/* Calls of gribo_tag compiled as C, with the header's fast paths: one call
   site per literal name, and one site inside an inline function that is
   called with two names (a parameter, never a literal at its site). */
#include "gribo.h"

int tagsite_c_point(lua_State *L) { return gribo_tag(L, "Point"); }
int tagsite_c_cpoint(lua_State *L) { return gribo_tag(L, "const Point"); }
int tagsite_c_later(lua_State *L) { return gribo_tag(L, "Later"); }

static inline int byparam(lua_State *L, const char *name) { return gribo_tag(L, name); }
int tagsite_c_param_point(lua_State *L) { return byparam(L, "Point"); }
int tagsite_c_param_cpoint(lua_State *L) { return byparam(L, "const Point"); }
