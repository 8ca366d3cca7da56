// The interpreter loop and the operations with tag-method semantics.
#pragma once

#include "state.h"

namespace eng {

// Runs Lua frames until `entry` returns.
void vm_execute(lua_State *L, CallInfo *entry);

void vm_gettable(lua_State *L, const Value *t, const Value *key, Value *res);
void vm_settable(lua_State *L, const Value *t, const Value *key, const Value *val);
void vm_getglobal(lua_State *L, TString *name, Value *res);
void vm_setglobal(lua_State *L, TString *name, const Value *val);
// a < b; the operands of an order error are named in source order (x, y).
bool vm_lessthan(lua_State *L, const Value *a, const Value *b, const Value *x, const Value *y);
// Concatenates the values first..last (right to left) into *first.
void vm_concat(lua_State *L, Value *first, Value *last);

}  // namespace eng
