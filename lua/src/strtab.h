// Interned strings and number/string conversion.
#pragma once

#include "state.h"

namespace eng {

TString *str_new(lua_State *L, const char *s, size_t len);
inline TString *str_newz(lua_State *L, const char *s) { return str_new(L, s, strlen(s)); }
template <size_t N>
TString *str_newlit(lua_State *L, const char (&s)[N]) {
  return str_new(L, s, N - 1);
}
// A string that is never collected.
TString *str_fixed(lua_State *L, const char *s);

// The table of interned strings: created empty with the state, freed
// when it closes. A sweep frees every string the collector left white
// (every string with all) and makes the others white again.
void str_inittable(lua_State *L);
void str_freetable(lua_State *L);
void str_sweep(lua_State *L, bool all);

// Whole-string conversion: strtod, surrounding white space allowed.
bool str_tonumber(const char *s, size_t len, double *out);
// "%.16g"; buf needs 32 bytes. Returns the length.
int num_format(double n, char *buf);

// In-place coercions of a value.
bool to_number(Value *v);
bool to_string(lua_State *L, Value *v);

}  // namespace eng
