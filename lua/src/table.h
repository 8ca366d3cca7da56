// Tables: an array part for keys 1..n and an open-addressing hash part.
#pragma once

#include "state.h"

namespace eng {

Table *tab_new(lua_State *L, int narray, int nhash);
void tab_free(lua_State *L, Table *t);

// Raw reads; absent keys give nil_value.
const Value *tab_get(Table *t, const Value *key);
const Value *tab_getnum(Table *t, double n);
// Inline: field reads by name are the commonest reads of the VM.
inline const Value *tab_getstr(Table *t, TString *s) {
  if (t->hsize == 0) return &nil_value;
  uint32_t mask = t->hsize - 1;
  uint32_t i = s->hash & mask;
  for (;;) {
    const Node *n = &t->node[i];
    if (n->key.tt == T_STRING && n->key.v.s == s) return &n->val;
    if (n->key.tt == T_NIL) return &nil_value;
    i = (i + 1) & mask;
  }
}
inline const Value *tab_getint(Table *t, int n) {
  if (unsigned(n) - 1u < t->asize) return &t->arr[n - 1];
  return tab_getnum(t, n);
}
// The array slot of key n, or null: inline, for the VM's reads and writes
// by number.
inline Value *tab_arrayslot(Table *t, double n) {
  if (n >= 1 && n <= double(t->asize)) {
    uint32_t i = uint32_t(n);
    if (double(i) == n) return &t->arr[i - 1];
  }
  return nullptr;
}

// Raw writes: the slot for key, created if absent. A nil or NaN key raises.
Value *tab_set(lua_State *L, Table *t, const Value *key);
Value *tab_setnum(lua_State *L, Table *t, double n);
Value *tab_setstr(lua_State *L, Table *t, TString *s);
inline Value *tab_setint(lua_State *L, Table *t, int n) {
  if (unsigned(n) - 1u < t->asize) return &t->arr[n - 1];
  return tab_setnum(L, t, n);
}

// Traversal: kv[0] holds the previous key (nil to start); on success the
// next key and value are written to kv[0], kv[1] and true is returned.
bool tab_next(lua_State *L, Table *t, Value *kv);
int tab_getn(lua_State *L, Table *t);

}  // namespace eng
